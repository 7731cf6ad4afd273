/*
 * Tests a title against "|"-separated keywords by substring search, stopping at the first piece
 * that is found.
 */
#include "listtools/KeywordMatch.h"

#include "text/GbkText.h"

namespace listtools {

bool matchesFilterKeyword(std::string_view title, std::string_view keywordList) {
    for (const std::string& keyword : text::split(keywordList, "|")) {
        if (text::find(title, keyword) != 0)
            return true;
    }
    return false;
}

} // namespace listtools

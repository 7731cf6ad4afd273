// Text between markers, the splitting rule and the filter keyword match on GBK texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "listtools/KeywordMatch.h"
#include "text/GbkText.h"
#include "web/Encoding.h"

using fuzzinput::check;

namespace {

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (text::isLeadByte(c))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // left marker \n right marker \n keyword list \n text; the first byte also picks the options
    const auto field = fuzzinput::fields(data, size, 4);
    const std::string_view left = field[0];
    const std::string_view right = field[1];
    const std::string_view keywords = field[2];
    const std::string_view text = field[3];
    const int start = size > 0 ? static_cast<std::int8_t>(data[0]) : 0;
    const bool ignoreCase = size > 1 && (data[1] & 1) != 0;

    // Whatever lies between the markers is a piece of the text.
    const std::string between = web::textBetween(text, left, right, start, ignoreCase);
    check(between.size() <= text.size(), "text between markers is longer than the text");
    if (!between.empty())
        check(text.find(between) != std::string_view::npos, "text between markers is not part of the text");
    // ASCII markers around an ASCII piece that holds no marker give the piece back.
    if (!left.empty() && !right.empty() && isAscii(left) && isAscii(right) && isAscii(keywords) &&
        left.find('#') == std::string_view::npos && right.find('#') == std::string_view::npos &&
        (std::string(keywords) + std::string(right)).find(right) == keywords.size()) {
        const std::string wrapped = std::string(left) + std::string(keywords) + std::string(right);
        check(web::textBetween(wrapped, left, right) == keywords, "text between markers lost the piece");
    }

    // Splitting at a separator and joining with it gives the text back, less a separator at its end.
    for (const std::string_view separator : {left, std::string_view("\r\n"), std::string_view("|")}) {
        if (separator.empty())
            continue;
        const auto pieces = text::split(text, separator);
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                joined += separator;
            joined += pieces[i];
        }
        const bool same = joined == text || joined + std::string(separator) == text;
        check(same, "split pieces do not join back to the text");
        check(text.empty() == pieces.empty(), "an empty text gives pieces or a text gives none");
    }

    // The keyword match: adding keywords never loses a match, and every keyword that follows an
    // ASCII prefix in a title is found there.
    const bool matched = listtools::matchesFilterKeyword(text, keywords);
    if (isAscii(left) && left.find('|') == std::string_view::npos) {
        const std::string longerList = std::string(left) + "|" + std::string(keywords);
        if (matched)
            check(listtools::matchesFilterKeyword(text, longerList), "a longer keyword list lost a match");
        if (!left.empty())
            check(listtools::matchesFilterKeyword("x" + std::string(left) + std::string(text), longerList),
                  "a keyword inside the title was not found");
    }
    return 0;
}

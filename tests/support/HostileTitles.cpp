/*
 * Holds one table of titles and links meant to act on a spreadsheet, terminal or opener, and
 * builds a search answer from it. The page uses each row's JSON spelling and tests can compare the
 * outcome with its shown spelling, so the two must be changed together.
 */
#include "support/HostileTitles.h"

namespace testsupport {

// Built on the first call and kept for the whole process, so the reference stays valid.
const std::vector<HostileItem>& hostileItems() {
    static const std::vector<HostileItem> items = {
        {"formula", "=1+1", "=1+1", "http://item.example/1"},
        {"DDE", "=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0", "http://item.example/2"},
        {"at function", "@SUM(1)", "@SUM(1)", "http://item.example/3"},
        {"plus", "+1", "+1", "http://item.example/4"},
        {"minus expression", "-1+2", "-1+2", "http://item.example/5"},
        {"clear screen", "\\u001b[2J清屏", "\x1b[2J清屏", "http://item.example/6"},
        {"title set", "\\u001b]0;pwned\\u0007标题", "\x1b]0;pwned\x07标题", "https://item.example/7"},
        // GBK has no C1 characters: the reading makes it "?".
        {"C1 CSI", "\\u009b31m红色", "?31m红色", "http://item.example/8"},
        {"tab first", "\\t=2+3", "\t=2+3", "http://item.example/9"},
        {"plain negative number", "-5", "-5", "=HYPERLINK(A1)"},
    };
    return items;
}

std::string hostileResultPage() {
    std::string page = R"({"data":{"pageList":[)";
    int position = 0;
    for (const HostileItem& item : hostileItems()) {
        if (position > 0)
            page += ',';
        // The title goes in already escaped and the link as it stands, so a link here must hold no
        // quote or backslash.
        page += R"({"title":")" + std::string(item.jsonTitle) + R"(","totalNum":)" + std::to_string(position + 1) +
                R"(,"biz30day":"12","totalFee":"3.25","dayLeft":30,"zkPrice":"19.90","tkCommFee":1.5,)"
                R"("eventRate":"20","auctionUrl":")" +
                item.link + R"("})";
        ++position;
    }
    page += R"(],"paginator":{"pages":1}}})";
    return page;
}

} // namespace testsupport

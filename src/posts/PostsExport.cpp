/*
 * Collects the chosen rows of a results list into numbered items, has postsText() render them, and
 * encodes the result for a file. The text stays GBK until postsFileBytes(), the last step.
 */
#include "posts/PostsExport.h"

#include "text/Codepage.h"

namespace posts {

std::string postsOfRows(const results::ResultsList& list, const std::vector<int>& rows,
                        const PostTemplate& postTemplate, const KeywordOfLink& keywordOf, const std::string& date,
                        LineEnds ends) {
    std::vector<int> chosen = rows;
    if (chosen.empty())
        for (int row = 0; row < list.rowCount(); ++row)
            chosen.push_back(row);
    std::vector<PostItem> items;
    for (int row : chosen) {
        const results::SharedRow cells = list.sharedRow(row);
        if (!cells)
            continue;
        PostItem item;
        item.cells = *cells;
        // Calling an empty std::function throws, so without a lookup the keyword stays empty.
        if (keywordOf)
            item.keyword = keywordOf(item.cells[results::kLinkColumn]);
        // Counts the items kept so far, not the loop's rounds, so a skipped row leaves no gap in
        // the numbers.
        item.number = static_cast<int>(items.size()) + 1;
        item.date = date;
        items.push_back(std::move(item));
    }
    return postsText(postTemplate, items, ends);
}

std::string postsFileBytes(const std::string& gbkPosts, listtools::TableEncoding encoding) {
    if (encoding == listtools::TableEncoding::Gbk)
        return gbkPosts;
    std::string bytes(text::kUtf8ByteOrderMark);
    bytes += text::gbkToUtf8(gbkPosts);
    return bytes;
}

} // namespace posts

/*
 * Builds the numbered, dated items for a set of rows and joins their rendered posts into one text.
 * Posts are rendered with LF, and postsText() turns each LF into the line end asked for, so the
 * same items serve either kind of line end.
 */
#include "posts/PostText.h"

#include <cstdio>

#include "os/LocalTime.h"

namespace posts {

std::string postDate(std::time_t moment) {
    const std::tm local = os::localTime(moment);
    // Three ints of at most 11 characters, two hyphens and the closing null need 36 bytes, so the
    // date is not cut.
    char date[40];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return date;
}

std::vector<PostItem> postItems(const std::vector<results::Row>& rows, const std::vector<std::string>& keywords,
                                const std::string& date) {
    std::vector<PostItem> items;
    items.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PostItem item;
        item.cells = rows[i];
        if (i < keywords.size())
            item.keyword = keywords[i];
        item.number = static_cast<int>(i) + 1;
        item.date = date;
        items.push_back(std::move(item));
    }
    return items;
}

std::string postsText(const PostTemplate& postTemplate, const std::vector<PostItem>& items, LineEnds ends) {
    const std::string lineEnd = ends == LineEnds::CrLf ? "\r\n" : "\n";
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Each block ends its own last line, so one more line end here makes the empty line
        // between blocks.
        if (i != 0)
            out += lineEnd;
        std::string post = postTemplate.render(items[i]);
        // Trailing line breaks of the template would double the empty line between blocks.
        while (!post.empty() && post.back() == '\n')
            post.pop_back();
        for (char c : post) {
            if (c == '\n')
                out += lineEnd;
            else
                out += c;
        }
        out += lineEnd;
    }
    return out;
}

} // namespace posts

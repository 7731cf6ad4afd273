#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "posts/PostTemplate.h"
#include "results/ResultsList.h"

namespace posts {

/// How the lines of a text end where it goes: CR LF in files on Windows, LF on Linux and in
/// messages.
enum class LineEnds { Lf, CrLf };

/// The line ends of a file written on this system.
LineEnds fileLineEnds();

/// The day `moment` falls on in the local time zone, as {日期} shows it: YYYY-MM-DD.
std::string postDate(std::time_t moment);

/// Posts for `rows` in the order given, numbered from 1, each with its keyword where
/// `keywords` has one at the same index (missing or shorter: empty), dated `date`.
std::vector<PostItem> postItems(const std::vector<results::Row>& rows, const std::vector<std::string>& keywords,
                                const std::string& date);

/// Every item's post, one block each, blocks parted by an empty line, every line (the last
/// included) ended as `ends` says. No items give the empty text.
std::string postsText(const PostTemplate& postTemplate, const std::vector<PostItem>& items, LineEnds ends);

} // namespace posts

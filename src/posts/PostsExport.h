#pragma once

#include <functional>
#include <string>
#include <vector>

#include "listtools/TableExport.h"
#include "posts/PostText.h"
#include "results/ResultsList.h"

namespace posts {

/// The keyword that found the item with this link (GBK); empty where none is known.
using KeywordOfLink = std::function<std::string(const std::string& link)>;

/// The posts of the list's rows `rows` (indices, in the order given; an index out of range is
/// passed over), or of every row in list order when `rows` is empty, numbered from 1 and dated
/// `date`. GBK, lines ended as `ends` says.
std::string postsOfRows(const results::ResultsList& list, const std::vector<int>& rows,
                        const PostTemplate& postTemplate, const KeywordOfLink& keywordOf, const std::string& date,
                        LineEnds ends);

/// A posts text as a file holds it: UTF-8 after a byte-order mark, or GBK as it is, chosen
/// as the table export chooses.
std::string postsFileBytes(const std::string& gbkPosts, listtools::TableEncoding encoding);

} // namespace posts

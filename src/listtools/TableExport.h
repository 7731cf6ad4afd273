#pragma once

#include <string>
#include <vector>

#include "results/ResultsList.h"

namespace listtools {

/// Character encoding of a CSV table file.
enum class TableEncoding { Utf8WithBom, Gbk };

/// The whole results list as CSV per RFC 4180: a header row with the ten column captions
/// ("序号","商品标题","月推广量","月销量","月支出佣金","剩余天数","单价","佣金","佣金比率","链接"),
/// then one record per row in list order; CRLF record ends; a field is quoted only when it holds
/// a comma, a double quote, CR or LF (quotes doubled). A cell that a spreadsheet could run as a
/// formula gets a leading "'" (formulaSafeCell). UTF-8 output starts with EF BB BF.
std::string tableCsv(const results::ResultsList& list, TableEncoding encoding);

/// Appends one CSV record of `fields` (already in the file's encoding), made formula-safe and
/// quoted as tableCsv does, ended by CR LF.
void appendCsvRecord(std::string& out, const std::vector<std::string>& fields);

/// One JSON object per row (UTF-8), keys = the captions; an array of objects. Cells are
/// carried unchanged (control characters escaped as JSON escapes them).
std::string tableJson(const results::ResultsList& list);

} // namespace listtools

// --xlsx: the list written by libxlsxwriter.
#include "cli/WorkbookOutput.h"

#include "listtools/TableWorkbook.h"

namespace cli {

bool writeWorkbook(const results::ResultsList& list, const std::filesystem::path& path) {
    return listtools::writeTableWorkbook(list, path);
}

} // namespace cli

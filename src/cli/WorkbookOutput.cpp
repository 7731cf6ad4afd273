// --xlsx in a build with libxlsxwriter.
#include "cli/WorkbookOutput.h"

#include "listtools/TableWorkbook.h"

namespace cli {

std::string workbookRefusal() {
    return {};
}

bool writeWorkbook(const results::ResultsList& list, const std::filesystem::path& path) {
    return listtools::writeTableWorkbook(list, path);
}

} // namespace cli

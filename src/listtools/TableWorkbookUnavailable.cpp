// The table's workbook in a build without libxlsxwriter: none is ever written.
#include "listtools/TableWorkbook.h"

namespace listtools {

bool writeTableWorkbook(const results::ResultsList&, const std::filesystem::path&) {
    return false;
}

bool workbooksBuilt() {
    return false;
}

} // namespace listtools

// --xlsx in a build without libxlsxwriter (none for its target): refused before any request.
#include "cli/WorkbookOutput.h"

namespace cli {

std::string workbookRefusal() {
    return "--xlsx: this build of kestrava-collect writes no workbooks (it was built without libxlsxwriter)";
}

bool writeWorkbook(const results::ResultsList&, const std::filesystem::path&) {
    return false;
}

} // namespace cli

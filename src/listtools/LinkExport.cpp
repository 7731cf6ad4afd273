#include "listtools/LinkExport.h"

#include "os/WholeFile.h"
#include "results/PackedRow.h"
#include "text/Codepage.h"

namespace listtools {

std::string linkExportText(const results::ResultsList& list) {
    const int count = list.rowCount();
    std::size_t size = 0;
    for (int row = 0; row < count; ++row) {
        size += list.packedRow(row).cell(results::kLinkColumn).size() + 2;
    }
    std::string content;
    content.reserve(size);
    for (int row = 0; row < count; ++row) {
        content += list.packedRow(row).cell(results::kLinkColumn);
        content += "\r\n";
    }
    return content;
}

void exportLinks(results::WindowPort& window, const std::filesystem::path& startFolder) {
    std::filesystem::path chosen;
    if (!window.runSaveDialog(startFolder, chosen))
        return;
    std::string content;
    if (!window.withList([&](results::ResultsList& list) { content = linkExportText(list); }))
        return;
    // Written beside the target and renamed into place, so a failure never leaves half a file.
    if (!os::writeWholeFile(chosen, content))
        window.setStatusText(0, text::gbk("导出网址失败！"));
}

} // namespace listtools

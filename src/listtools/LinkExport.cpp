#include "listtools/LinkExport.h"

#include <string_view>
#include <unordered_set>

#include "os/WholeFile.h"
#include "results/PackedRow.h"
#include "text/Codepage.h"

namespace listtools {

std::string linkExportText(const results::ResultsList& list) {
    const int count = list.rowCount();
    std::size_t size = 0;
    // Adds up the sizes first so the second pass appends without reallocating: links of 20 and 30
    // bytes reserve 54.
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

std::vector<std::string> exportLinks(results::WindowPort& window, const std::filesystem::path& startFolder) {
    std::filesystem::path chosen;
    if (!window.runSaveDialog(startFolder, chosen))
        return {};
    std::string content;
    std::vector<std::string> links;
    const bool read = window.withList([&](results::ResultsList& list) {
        content = linkExportText(list);
        std::unordered_set<std::string_view> seen;
        for (int row = 0; row < list.rowCount(); ++row)
            if (const std::string_view link = list.packedRow(row).cell(results::kLinkColumn);
                !link.empty() && seen.insert(link).second)
                links.emplace_back(link);
    });
    if (!read)
        return {};
    // Written beside the target and renamed into place, so a failure never leaves half a file.
    if (!os::writeWholeFile(chosen, content)) {
        window.setStatusText(0, text::gbk("导出网址失败！"));
        return {};
    }
    return links;
}

} // namespace listtools

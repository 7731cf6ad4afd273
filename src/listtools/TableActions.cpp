#include "listtools/TableActions.h"

#include <cctype>

#include "address/Address.h"
#include "listtools/SpreadsheetCell.h"
#include "listtools/TableExport.h"
#include "listtools/TableWorkbook.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"

namespace listtools {
namespace {

// GBK trail bytes start at 0x40, so none of the ASCII bytes looked for can be half a character.
void appendPastedCell(std::string& out, std::string_view cell) {
    // Only these characters would break the tab and line layout or be read as quoting, so other
    // cells go out bare.
    if (cell.find_first_of("\t\r\n\"") == std::string_view::npos) {
        out += cell;
        return;
    }
    out += '"';
    for (const char c : cell) {
        // A quote inside the cell is written twice: 5" x becomes "5"" x" with the outer quotes.
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    // Changes A to Z only, whatever the locale, so bytes of multi-byte characters stay as they
    // are.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Through UTF-8: a narrow path on Windows would fail for a name its code page cannot hold.
bool endsWithXlsx(const std::filesystem::path& path) {
    // Only the last extension counts: "a.XLSX" matches, "a.xlsx.csv" does not.
    const std::u8string extension = path.extension().u8string();
    return lowerAscii(std::string_view(reinterpret_cast<const char*>(extension.data()), extension.size())) == ".xlsx";
}

} // namespace

const std::string& tableActionCaption(TableAction action) {
    static const std::array<std::string, kTableActions.size()> captions = {
        text::gbk("复制链接"),           text::gbk("复制标题"),  text::gbk("复制选中行"), text::gbk("复制为文案"),
        text::gbk("在浏览器中打开链接"), text::gbk("导出表格…"), text::gbk("导出文案…")};
    return captions[static_cast<std::size_t>(action)];
}

bool separatorBefore(TableAction action) {
    return action == TableAction::OpenLink || action == TableAction::ExportTable;
}

bool tableActionOffered(TableAction action, bool rowUnderPointer, bool rowsSelected) {
    switch (action) {
    case TableAction::CopyLink:
    case TableAction::CopyTitle:
    case TableAction::OpenLink:
        return rowUnderPointer;
    case TableAction::CopyRows:
    case TableAction::CopyPosts:
        return rowsSelected;
    case TableAction::ExportTable:
    case TableAction::ExportPosts:
        return true;
    }
    return false;
}

std::string tabSeparatedRows(const results::ResultsList& list, const std::vector<int>& rows) {
    std::string out;
    for (const int row : rows) {
        const results::SharedRow cells = list.sharedRow(row);
        if (!cells)
            continue;
        for (int column = 0; column < results::kColumnCount; ++column) {
            if (column > 0)
                out += '\t';
            // The apostrophe is added before quoting, so it ends up inside the quotes: =A"B
            // becomes "'=A""B". The other way round it would stand before the opening quote and
            // the cell would no longer read as quoted.
            appendPastedCell(out, formulaSafeCell((*cells)[static_cast<std::size_t>(column)]));
        }
        out += '\n';
    }
    return out;
}

std::optional<std::string> webLink(std::string_view cell) {
    while (!cell.empty() && isAsciiSpace(cell.front()))
        cell.remove_prefix(1);
    while (!cell.empty() && isAsciiSpace(cell.back()))
        cell.remove_suffix(1);
    std::string written(cell);
    if (written.rfind("//", 0) == 0)
        written.insert(0, "https:");
    const address::Reading reading = address::parse(written, address::Purpose::Platform);
    if (!reading.accepted() || reading.address.host.empty())
        return std::nullopt;
    const address::Address& parts = reading.address;
    // Put together from the parsed parts rather than copied from the cell. Only scheme and host
    // ignore case, so the target keeps its letters.
    std::string link = parts.scheme + "://";
    link += lowerAscii(parts.hostAsWritten());
    // A port is written only if the cell named one; a default is not added.
    if (parts.portGiven) {
        link += ':';
        link += std::to_string(parts.port);
    }
    link += parts.target;
    return link;
}

const std::string& openLinkFailedStatus() {
    static const std::string status = text::gbk("打开链接失败！");
    return status;
}

const std::string& exportTableFailedStatus() {
    static const std::string status = text::gbk("导出表格失败！");
    return status;
}

std::vector<TableFileType> tableFileTypes() {
    return {{text::gbk("CSV 表格（*.csv）"), "csv"}, {text::gbk("Excel 工作簿（*.xlsx）"), "xlsx"}};
}

const std::string& tableExportInitialName() {
    static const std::string name = text::gbk("Tarnel导出表格");
    return name;
}

bool writeTableFile(const results::ResultsList& list, const std::filesystem::path& path) {
    if (endsWithXlsx(path))
        return writeTableWorkbook(list, path);
    // Written beside the target and renamed into place, so a failure never leaves half a file.
    return os::writeWholeFile(path, tableCsv(list, TableEncoding::Utf8WithBom));
}

} // namespace listtools

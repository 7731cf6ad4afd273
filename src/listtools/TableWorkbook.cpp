#include "listtools/TableWorkbook.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include <xlsxwriter.h>

#include "listtools/SpreadsheetCell.h"
#include "os/PathText.h"
#include "os/WholeFile.h"
#include "results/WindowTexts.h"
#include "text/Codepage.h"

namespace listtools {
namespace {

namespace fs = std::filesystem;

// Column widths in characters of the default font: room for the autofilter's button beside a
// caption, and no column wider than a screen needs.
constexpr std::size_t kFilterButtonRoom = 3;
constexpr double kWidestColumn = 80;

// A spreadsheet cell holds at most this many characters.
constexpr std::size_t kMostCellCharacters = 32767;

bool isWebLink(std::string_view cell) {
    const auto startsWith = [cell](std::string_view prefix) {
        if (cell.size() <= prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (static_cast<char>(std::tolower(static_cast<unsigned char>(cell[i]))) != prefix[i])
                return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// The UTF-8 text cut to what a cell holds, at a character boundary.
std::string fittingCell(std::string utf8) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80)
            continue;
        if (++characters > kMostCellCharacters) {
            utf8.resize(at);
            break;
        }
    }
    return utf8;
}

// A name for the workbook while it is built, in the system's folder for temporary files.
std::optional<fs::path> temporaryWorkbookPath() {
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    if (error)
        return std::nullopt;
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate =
            folder / ("kestrava-table-" + std::to_string(random()) + "-" + std::to_string(++counter) + ".xlsx");
        if (!fs::exists(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

class Workbook {
public:
    explicit Workbook(const fs::path& path) {
        lxw_workbook_options options{};
        // Rows go to a temporary file as they are written rather than staying in memory.
        options.constant_memory = LXW_TRUE;
        // The library takes the name in UTF-8 (on Windows it opens it through the wide API).
        m_workbook = workbook_new_opt(os::utf8Path(path).c_str(), &options);
        if (m_workbook)
            m_sheet = workbook_add_worksheet(m_workbook, nullptr);
        if (m_sheet) {
            m_bold = workbook_add_format(m_workbook);
            format_set_bold(m_bold);
        }
    }
    ~Workbook() {
        if (m_workbook)
            workbook_close(m_workbook);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    bool opened() const { return m_sheet != nullptr && m_bold != nullptr; }

    void setWidth(int column, double width) {
        note(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr));
    }
    void freezeHeader(int lastRow) {
        worksheet_freeze_panes(m_sheet, 1, 0);
        note(worksheet_autofilter(m_sheet, 0, 0, lxw_row_t(lastRow), results::kColumnCount - 1));
    }
    void writeCaption(int column, std::string_view caption) {
        note(worksheet_write_string(m_sheet, 0, lxw_col_t(column), std::string(caption).c_str(), m_bold));
    }

    void writeCell(int row, int column, std::string_view gbk) {
        const auto sheetRow = lxw_row_t(row);
        const auto sheetColumn = lxw_col_t(column);
        if (gbk.empty())
            return;
        if (isPlainNumber(gbk)) {
            double value = 0;
            const auto [end, error] = std::from_chars(gbk.data(), gbk.data() + gbk.size(), value);
            if (error == std::errc() && end == gbk.data() + gbk.size()) {
                note(worksheet_write_number(m_sheet, sheetRow, sheetColumn, value, nullptr));
                return;
            }
        }
        const std::string utf8 = fittingCell(text::gbkToUtf8(gbk));
        if (column == results::kLinkColumn && m_hyperlinks < kMostHyperlinks && isWebLink(gbk) &&
            worksheet_write_url(m_sheet, sheetRow, sheetColumn, utf8.c_str(), nullptr) == LXW_NO_ERROR) {
            ++m_hyperlinks;
            return;
        }
        // A link too long or malformed for a hyperlink, and every other text: a plain string.
        note(worksheet_write_string(m_sheet, sheetRow, sheetColumn, utf8.c_str(), nullptr));
    }

    /// Finishes the file; false when anything failed on the way.
    bool close() {
        const lxw_error closed = workbook_close(m_workbook);
        m_workbook = nullptr;
        return closed == LXW_NO_ERROR && m_failed == false;
    }

private:
    void note(lxw_error error) {
        if (error != LXW_NO_ERROR)
            m_failed = true;
    }

    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    int m_hyperlinks = 0;
    bool m_failed = false;
};

// Widths from the GBK byte counts: a double-byte character takes two columns, as it does on
// screen, and a byte character one.
std::array<double, results::kColumnCount> fittingWidths(const results::ResultsList& list) {
    std::array<std::size_t, results::kColumnCount> widest{};
    for (int column = 0; column < results::kColumnCount; ++column)
        widest[column] = results::columnCaption(column).size() + kFilterButtonRoom;
    const int count = list.rowCount();
    for (int row = 0; row < count; ++row)
        if (const results::SharedRow cells = list.sharedRow(row))
            for (int column = 0; column < results::kColumnCount; ++column)
                widest[column] = std::max(widest[column], (*cells)[column].size());
    std::array<double, results::kColumnCount> widths{};
    for (int column = 0; column < results::kColumnCount; ++column)
        widths[column] = std::min(kWidestColumn, static_cast<double>(widest[column]) + 1);
    return widths;
}

bool buildWorkbook(const results::ResultsList& list, const fs::path& path) {
    Workbook workbook(path);
    if (!workbook.opened())
        return false;
    const std::array<double, results::kColumnCount> widths = fittingWidths(list);
    const int count = list.rowCount();
    for (int column = 0; column < results::kColumnCount; ++column) {
        workbook.setWidth(column, widths[column]);
        workbook.writeCaption(column, text::gbkToUtf8(results::columnCaption(column)));
    }
    workbook.freezeHeader(count);
    for (int row = 0; row < count; ++row)
        if (const results::SharedRow cells = list.sharedRow(row))
            for (int column = 0; column < results::kColumnCount; ++column)
                workbook.writeCell(row + 1, column, (*cells)[column]);
    return workbook.close();
}

} // namespace

bool writeTableWorkbook(const results::ResultsList& list, const fs::path& path) {
    const std::optional<fs::path> temporary = temporaryWorkbookPath();
    if (!temporary)
        return false;
    const bool built = buildWorkbook(list, *temporary);
    const std::optional<std::string> bytes = built ? os::readWholeFile(*temporary) : std::nullopt;
    std::error_code ignored;
    fs::remove(*temporary, ignored);
    return bytes && os::writeWholeFile(path, *bytes);
}

} // namespace listtools

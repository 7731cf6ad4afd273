#include "history/RunDiff.h"

#include <string_view>
#include <unordered_map>

#include "listtools/TableExport.h"
#include "results/WindowTexts.h"
#include "text/Codepage.h"

namespace history {
namespace {

std::unordered_map<std::string_view, const RecordedRow*> byLink(const std::vector<RecordedRow>& rows) {
    std::unordered_map<std::string_view, const RecordedRow*> index;
    for (const RecordedRow& row : rows)
        index.emplace(row.cells[results::kLinkColumn], &row);
    return index;
}

std::string change(const ColumnChange& column) {
    return column.before + text::gbk(" → ") + column.after;
}

} // namespace

const char* changeName(Change change) {
    switch (change) {
    case Change::New:
        return "new";
    case Change::Gone:
        return "gone";
    case Change::Changed:
        break;
    }
    return "changed";
}

std::vector<DiffLine> diffRuns(const std::vector<RecordedRow>& before, const std::vector<RecordedRow>& after) {
    const auto earlier = byLink(before);
    const auto later = byLink(after);
    std::vector<DiffLine> lines;
    for (const RecordedRow& row : after) {
        const std::string& link = row.cells[results::kLinkColumn];
        // Only the first row of a link speaks for it.
        if (later.at(link) != &row)
            continue;
        const auto found = earlier.find(link);
        if (found == earlier.end()) {
            lines.push_back({Change::New, link, row.cells[results::kTitleColumn], {}});
            continue;
        }
        DiffLine line{Change::Changed, link, row.cells[results::kTitleColumn], {}};
        for (const int column : kComparedColumns) {
            const std::string& old = found->second->cells[static_cast<std::size_t>(column)];
            const std::string& now = row.cells[static_cast<std::size_t>(column)];
            if (old != now)
                line.columns.push_back({column, old, now});
        }
        if (!line.columns.empty())
            lines.push_back(std::move(line));
    }
    for (const RecordedRow& row : before) {
        const std::string& link = row.cells[results::kLinkColumn];
        if (earlier.at(link) == &row && !later.contains(link))
            lines.push_back({Change::Gone, link, row.cells[results::kTitleColumn], {}});
    }
    return lines;
}

std::string diffText(const std::vector<DiffLine>& lines) {
    std::string out;
    for (const DiffLine& line : lines) {
        out += changeName(line.change);
        out += '\t';
        out += line.link;
        out += '\t';
        out += line.title;
        for (const ColumnChange& column : line.columns) {
            out += '\t';
            out += results::columnCaption(column.column);
            out += ' ';
            out += change(column);
        }
        out += '\n';
    }
    return out;
}

std::vector<std::string> diffCaptions() {
    std::vector<std::string> captions = {text::gbk("变化"), results::columnCaption(results::kLinkColumn),
                                         results::columnCaption(results::kTitleColumn)};
    for (const int column : kComparedColumns)
        captions.push_back(results::columnCaption(column));
    return captions;
}

std::string diffCsv(const std::vector<DiffLine>& lines, bool gbk) {
    const auto encode = [gbk](const std::string& gbkText) { return gbk ? gbkText : text::gbkToUtf8(gbkText); };
    std::vector<std::string> fields = diffCaptions();
    std::string out = gbk ? std::string() : std::string(text::kUtf8ByteOrderMark);
    for (std::string& field : fields)
        field = encode(field);
    listtools::appendCsvRecord(out, fields);
    for (const DiffLine& line : lines) {
        fields = {changeName(line.change), encode(line.link), encode(line.title)};
        for (const int column : kComparedColumns) {
            std::string cell;
            for (const ColumnChange& changed : line.columns)
                if (changed.column == column)
                    cell = encode(change(changed));
            fields.push_back(std::move(cell));
        }
        listtools::appendCsvRecord(out, fields);
    }
    return out;
}

} // namespace history

/*
 * Finds what differs between two runs, item by link, and lays it out as text or CSV. The earlier
 * run is read first into a map of packed texts. The later run is then streamed against that map,
 * which gives new and changed lines at once and marks the items met; a last walk over the earlier
 * links gives the unmarked ones as gone. diffRuns() feeds the same path from vectors and collects
 * the lines.
 */
#include "history/RunDiff.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "results/WindowTexts.h"
#include "text/Codepage.h"

namespace history {
namespace {

// What the diff keeps of an item of run A: its first row's title and compared columns, in one
// string, each text after its length (four bytes), so that an item costs little more than its
// bytes.
struct EarlierItem {
    // The title, then the compared columns in kComparedColumns' order.
    std::string texts;
    // Set when run B first meets the link: its later rows are passed over, and an item still false
    // at the end is gone.
    bool inLater = false;
};

// The length goes in as the machine's own four bytes, as the string is only read back in memory by
// textsOf(); "ab" takes six bytes.
void appendText(std::string& texts, const std::string& text) {
    const auto length = static_cast<std::uint32_t>(text.size());
    texts.append(reinterpret_cast<const char*>(&length), sizeof length);
    texts += text;
}

// The texts of an item as appendText() put them, in order.
std::array<std::string_view, 1 + kComparedColumns.size()> textsOf(const std::string& texts) {
    // Index 0 is the title and index i + 1 the column kComparedColumns[i]. The views point into
    // `texts`, which must outlive them unchanged.
    std::array<std::string_view, 1 + kComparedColumns.size()> views;
    std::size_t at = 0;
    for (std::string_view& view : views) {
        std::uint32_t length = 0;
        // Copied out, as a length that follows a text of odd size is not aligned for a direct
        // read.
        std::memcpy(&length, texts.data() + at, sizeof length);
        at += sizeof length;
        view = std::string_view(texts).substr(at, length);
        at += length;
    }
    return views;
}

// The source keeps a reference to `rows`, so the vector must outlive it. Reading from memory
// cannot fail, hence the fixed true.
RowSource rowsOf(const std::vector<RecordedRow>& rows) {
    return [&rows](const std::function<void(const RecordedRow&)>& take) {
        for (const RecordedRow& row : rows)
            take(row);
        return true;
    };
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
    // Leaves for the return after the switch, so that a value outside the enum gets a name too.
    case Change::Changed:
        break;
    }
    return "changed";
}

bool diffRunsStreamed(const RowSource& before, const RowSource& after, const std::function<void(DiffLine)>& line) {
    // Run A by link (its first row of a link speaks for it), its links in the order met.
    std::unordered_map<std::string, EarlierItem> earlier;
    // Points at the map's own keys: an unordered_map leaves its elements in place when it grows,
    // and nothing is erased here, so the pointers hold until the last loop.
    std::vector<const std::string*> earlierOrder;
    const bool readBefore = before([&](const RecordedRow& row) {
        const auto [at, inserted] = earlier.try_emplace(row.cells[results::kLinkColumn]);
        if (!inserted)
            return;
        // The title goes first, then the columns: textsOf() finds the texts by this order alone.
        appendText(at->second.texts, row.cells[results::kTitleColumn]);
        for (const int column : kComparedColumns)
            appendText(at->second.texts, row.cells[static_cast<std::size_t>(column)]);
        earlierOrder.push_back(&at->first);
    });
    if (!readBefore)
        return false;
    // Run B in its order: new and changed items as met; links of B that A lacks are kept to
    // pass over their later rows.
    std::unordered_set<std::string> laterOnly;
    const bool readAfter = after([&](const RecordedRow& row) {
        const std::string& link = row.cells[results::kLinkColumn];
        const auto found = earlier.find(link);
        if (found == earlier.end()) {
            if (laterOnly.insert(link).second)
                line({Change::New, link, row.cells[results::kTitleColumn], {}});
            return;
        }
        EarlierItem& item = found->second;
        if (item.inLater)
            return;
        // Marked before the comparison, so that an item without differences is not called gone
        // below.
        item.inLater = true;
        DiffLine changed{Change::Changed, link, row.cells[results::kTitleColumn], {}};
        const auto texts = textsOf(item.texts);
        for (std::size_t i = 0; i < kComparedColumns.size(); ++i) {
            const int column = kComparedColumns[i];
            const std::string& now = row.cells[static_cast<std::size_t>(column)];
            // Text 0 is the title, hence i + 1. The earlier text is copied into a string, as the
            // line may outlive the map.
            if (texts[i + 1] != now)
                changed.columns.push_back({column, std::string(texts[i + 1]), now});
        }
        if (!changed.columns.empty())
            line(std::move(changed));
    });
    if (!readAfter)
        return false;
    for (const std::string* link : earlierOrder) {
        const EarlierItem& item = earlier.at(*link);
        // The link points into the map and the title is copied from text 0, the one title kept of
        // run A.
        if (!item.inLater)
            line({Change::Gone, *link, std::string(textsOf(item.texts)[0]), {}});
    }
    return true;
}

std::vector<DiffLine> diffRuns(const std::vector<RecordedRow>& before, const std::vector<RecordedRow>& after) {
    std::vector<DiffLine> lines;
    // The answer is not looked at, as both sources read from memory and answer true.
    diffRunsStreamed(rowsOf(before), rowsOf(after), [&lines](DiffLine line) { lines.push_back(std::move(line)); });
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

std::string diffCsv(const std::vector<DiffLine>& lines, listtools::TableEncoding encoding) {
    const bool gbk = encoding == listtools::TableEncoding::Gbk;
    const auto encode = [gbk](const std::string& gbkText) { return gbk ? gbkText : text::gbkToUtf8(gbkText); };
    std::vector<std::string> fields = diffCaptions();
    // Only UTF-8 output starts with a byte order mark; GBK output starts with the header itself.
    std::string out = gbk ? std::string() : std::string(text::kUtf8ByteOrderMark);
    for (std::string& field : fields)
        field = encode(field);
    listtools::appendCsvRecord(out, fields);
    for (const DiffLine& line : lines) {
        // The change's name is plain ASCII, the same bytes in both encodings, so it goes in as it
        // is.
        fields = {changeName(line.change), encode(line.link), encode(line.title)};
        // Walks the compared columns, not the line's changes, so that each record has 3 + 6 = 9
        // fields like the header; a new or gone item leaves the last six empty.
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

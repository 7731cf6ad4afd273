// 采集记录… without its widgets: over a real history file in a temporary program directory, the
// runs listed, the selection rules of 载入, 比较 and 导出CSV, the comparison and what is exported.
#include "window-core/HistoryDialogModel.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "listtools/TableExport.h"
#include "results/RowStore.h"
#include "support/MarkedHistory.h"
#include "support/TempDir.h"
#include "support/TwoRunHistory.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using windowcore::HistoryDialogModel;

// Each test gets its own temporary directory with a history of two runs already written, and the
// rows of both runs in memory as the expected values. gtest builds a new fixture for every test,
// so nothing one test does to the file reaches another.
class HistoryDialogModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(m_dir.path() / "data");
        const std::optional<testsupport::TwoRuns> runs = testsupport::writeTwoRunHistory(file());
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // m_first and m_second without checking that the history was written.
        ASSERT_TRUE(runs);
        m_first = runs->first;
        m_second = runs->second;
    }

    fs::path file() const { return history::historyFile(m_dir.path()); }

    testsupport::TempDir m_dir;
    // The rows of run 1 and of run 2 as recorded; the selection test picks between them by the run
    // number it is given.
    std::vector<history::RecordedRow> m_first;
    std::vector<history::RecordedRow> m_second;
};

TEST_F(HistoryDialogModelTest, ListsEveryRunAsTheCommandLineDoes) {
    HistoryDialogModel dialog(file(), {});
    dialog.refresh();
    // A second reader of the same file supplies the expected rows, so the dialog is compared with
    // what the store holds and not with itself.
    history::HistoryStore reader;
    ASSERT_TRUE(reader.open(file(), false).opened());
    const auto runs = reader.runs();
    // The optional is tested before its size is read, and the loop below can then index rows 0 and
    // 1 on both sides.
    ASSERT_TRUE(runs && runs->size() == 2);
    ASSERT_EQ(dialog.runRows().size(), 2u);
    for (std::size_t row = 0; row < 2; ++row)
        EXPECT_EQ(dialog.runRows()[row], history::runTableCells((*runs)[row]));
    EXPECT_EQ(dialog.message(), "");
    EXPECT_TRUE(dialog.diffRows().empty());
}

TEST_F(HistoryDialogModelTest, EveryColumnHasAWidthAtLeastForItsCaption) {
    // The sizes are asserted first because the loops index the widths by the captions' columns.
    // For the width itself, a caption of four Chinese characters is 8 bytes in GBK and so needs at
    // least 8 * 7 + 16 = 72 pixels.
    ASSERT_EQ(HistoryDialogModel::runColumnWidths().size(), HistoryDialogModel::runCaptions().size());
    ASSERT_EQ(HistoryDialogModel::diffColumnWidths().size(), HistoryDialogModel::diffCaptions().size());
    // A GBK caption's bytes are its width in half-width letters; 7 pixels each, with room for the
    // header's padding.
    for (std::size_t column = 0; column < HistoryDialogModel::runCaptions().size(); ++column)
        EXPECT_GE(HistoryDialogModel::runColumnWidths()[column],
                  static_cast<int>(HistoryDialogModel::runCaptions()[column].size()) * 7 + 16)
            << column;
    for (std::size_t column = 0; column < HistoryDialogModel::diffCaptions().size(); ++column)
        EXPECT_GE(HistoryDialogModel::diffColumnWidths()[column],
                  static_cast<int>(HistoryDialogModel::diffCaptions()[column].size()) * 7 + 16)
            << column;
    ASSERT_EQ(HistoryDialogModel::alertColumnWidths().size(), HistoryDialogModel::alertCaptions().size());
    for (std::size_t column = 0; column < HistoryDialogModel::alertCaptions().size(); ++column)
        EXPECT_GE(HistoryDialogModel::alertColumnWidths()[column],
                  static_cast<int>(HistoryDialogModel::alertCaptions()[column].size()) * 7 + 16)
            << column;
    // The keywords column holds up to 40 half-width letters.
    EXPECT_GE(HistoryDialogModel::runColumnWidths()[4], 40 * 7);
}

// One selection and what the buttons make of it. The export needs no flag of its own: while no
// comparison shows it accepts just the selections that load accepts, so the test checks it against
// loads.
struct SelectionCase {
    const char* name;
    std::vector<int> rows;
    bool loads;    // 载入 takes it
    bool compares; // 比较 takes it
};

// Rows count from 0 and runs from 1, so row 1 is run 2. A row given twice collapses to one run,
// which can be loaded but not compared. Rows 5 and -1 name no run in a table of two, so both
// actions refuse them.
const SelectionCase kSelections[] = {
    {"nothing", {}, false, false},
    {"the first run", {0}, true, false},
    {"the second run", {1}, true, false},
    {"both runs", {0, 1}, false, true},
    {"both runs, later first", {1, 0}, false, true},
    {"one run twice", {1, 1}, true, false},
    {"a row past the table", {5}, false, false},
    {"a negative row", {-1}, false, false},
};

// Joins the history fixture with gtest's parameter interface, so SetUp writes a fresh history for
// each entry of kSelections.
class HistorySelectionTest : public HistoryDialogModelTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(HistorySelectionTest, LoadTakesOneRunCompareTwoExportOneOrTheComparison) {
    const SelectionCase& c = GetParam();
    // A vector and not a single number, so that a refused load shows as empty and a callback
    // called twice as size 2.
    std::vector<std::int64_t> loaded;
    std::vector<history::RecordedRow> rows;
    // Takes the place of the results list: true tells the dialog that the rows were taken, and the
    // loaded text follows from it. Both captured vectors are declared before the dialog and so
    // outlive it.
    HistoryDialogModel dialog(file(), [&](std::int64_t run, std::vector<history::RecordedRow> given) {
        loaded.push_back(run);
        rows = std::move(given);
        return true;
    });
    dialog.refresh();

    dialog.load(c.rows);
    if (c.loads) {
        ASSERT_EQ(loaded.size(), 1u);
        const std::vector<history::RecordedRow>& expected = loaded[0] == 1 ? m_first : m_second;
        // Row 0 must give run 1 and row 1 run 2; for {1, 1} the first entry already names the run.
        // This also confirms the choice of expected rows above, which treats every number but 1 as
        // the second run.
        EXPECT_EQ(loaded[0], c.rows[0] + 1);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            EXPECT_EQ(rows[row].cells, expected[row].cells);
            EXPECT_EQ(rows[row].keyword, expected[row].keyword);
        }
        EXPECT_EQ(dialog.message(), history::loadedText(loaded[0], expected.size()));
    } else {
        EXPECT_TRUE(loaded.empty());
        EXPECT_EQ(dialog.message(), history::chooseOneRunText());
    }

    // Without a comparison shown, the export takes one run's rows as the table export writes them.
    const std::optional<std::string> content = dialog.exportContent(c.rows);
    if (c.loads) {
        ASSERT_TRUE(content);
        // The expected CSV is made without the dialog: the run's cells go into a fresh RowStore,
        // and the table export writes that as UTF-8 with a BOM.
        results::RowStore list;
        for (const history::RecordedRow& row : c.rows[0] == 0 ? m_first : m_second)
            list.appendFilledRow(row.cells);
        EXPECT_EQ(*content, listtools::tableCsv(list, listtools::TableEncoding::Utf8WithBom));
    } else {
        EXPECT_FALSE(content);
        EXPECT_EQ(dialog.message(), history::chooseRunOrCompareText());
    }

    // Has to come after the export check above, since a comparison once shown takes the place of
    // the selected run in the export.
    dialog.compare(c.rows);
    if (c.compares) {
        // The expected lines go from run 1 to run 2 for both comparing cases, so {1, 0} must give
        // the same result as {0, 1}.
        const std::vector<history::DiffLine> lines = history::diffRuns(m_first, m_second);
        ASSERT_EQ(dialog.diffRows().size(), lines.size());
        for (std::size_t line = 0; line < lines.size(); ++line)
            EXPECT_EQ(dialog.diffRows()[line], history::diffTableCells(lines[line]));
        EXPECT_EQ(dialog.message(), history::comparedText(1, 2, lines.size()));
        // Once a comparison shows, the export writes it whatever is selected.
        EXPECT_EQ(dialog.exportContent({}), history::diffCsv(lines, listtools::TableEncoding::Utf8WithBom));
        // Row 0 alone would give the CSV of run 1 if no comparison were showing.
        EXPECT_EQ(dialog.exportContent({0}), history::diffCsv(lines, listtools::TableEncoding::Utf8WithBom));
    } else {
        EXPECT_TRUE(dialog.diffRows().empty());
        EXPECT_EQ(dialog.message(), history::chooseTwoRunsText());
    }
}

INSTANTIATE_TEST_SUITE_P(Selections, HistorySelectionTest, ::testing::ValuesIn(kSelections),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) {
                             // gtest allows only letters, digits and underscores here, so "both
                             // runs, later first" becomes "both_runs__later_first". The cast in
                             // the loop is needed because isalnum is undefined for a negative
                             // char.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(HistoryDialogModelTest, TheComparisonIsWhatChangedFromTheEarlierToTheLaterRun) {
    HistoryDialogModel dialog(file(), {});
    dialog.refresh();
    // The later run is selected first, yet the prices below still read from old to new.
    dialog.compare({1, 0});
    // id=1 changed (单价 99 -> 89), id=3 and id=4 new, id=2 gone.
    ASSERT_EQ(dialog.diffRows().size(), 4u);
    // Cell 1 of a comparison row is the item's link and cell 5 the change. The item that is gone
    // comes last, after the changed and the new ones.
    EXPECT_EQ(dialog.diffRows()[0][1], "http://item.example/?id=1");
    EXPECT_EQ(dialog.diffRows()[0][5], text::gbk("99 → 89"));
    EXPECT_EQ(dialog.diffRows()[3][1], "http://item.example/?id=2");
    // A refresh clears it: the export goes back to the selected run.
    dialog.refresh();
    EXPECT_TRUE(dialog.diffRows().empty());
    // With the comparison cleared and no row selected, nothing is left to export.
    EXPECT_FALSE(dialog.exportContent({}));
}

TEST_F(HistoryDialogModelTest, ALoadWhileARunFillsTheListIsRefusedAndSaid) {
    // The callback's false is how the dialog learns that the list cannot take the rows now; the
    // refusal text comes from that answer.
    HistoryDialogModel dialog(file(), [](std::int64_t, std::vector<history::RecordedRow>) { return false; });
    dialog.refresh();
    dialog.load({0});
    EXPECT_EQ(dialog.message(), history::loadWhileRunningText());
}

TEST_F(HistoryDialogModelTest, AProblemIsSaidInPlaceOfTheFilesStateAndTheRunsStillListed) {
    HistoryDialogModel dialog(file(), {});
    const std::string problem = text::gbk("设置中已关闭采集记录。");
    dialog.refresh(problem);
    EXPECT_EQ(dialog.message(), problem);
    EXPECT_EQ(dialog.runRows().size(), 2u);
}

TEST_F(HistoryDialogModelTest, AMissingFileIsSaidAndNothingIsListedOrMade) {
    // SetUp has made the data folder, so only the file is missing and creating it would be
    // possible; the exists check below shows that a refresh does not.
    const fs::path missing = m_dir.path() / "data" / "none.sqlite";
    HistoryDialogModel dialog(missing, {});
    dialog.refresh();
    EXPECT_NE(dialog.message(), "");
    EXPECT_TRUE(dialog.runRows().empty());
    EXPECT_FALSE(fs::exists(missing));
    // With no runs listed, row 0 lies past the table, so load and compare answer as for any
    // unusable selection.
    dialog.load({0});
    EXPECT_EQ(dialog.message(), history::chooseOneRunText());
    dialog.compare({0, 1});
    EXPECT_EQ(dialog.message(), history::chooseTwoRunsText());
}

TEST_F(HistoryDialogModelTest, TheExportSaysThePathWrittenOrThatItFailed) {
    HistoryDialogModel dialog(file(), {});
    dialog.refresh();
    const fs::path path = m_dir.path() / "导出.csv";
    dialog.exported(path, true);
    // The message is the text made for an empty path; the path itself is handed over separately
    // through messagePath.
    EXPECT_EQ(dialog.message(), history::exportedText({}));
    EXPECT_EQ(dialog.messagePath(), path);
    dialog.exported(path, false);
    EXPECT_EQ(dialog.message(), history::exportFailedText());
    // The failure has to clear the path left by the success just before, or it would still name a
    // file that this export did not write.
    EXPECT_TRUE(dialog.messagePath().empty());
}

// The alerts of the run selected, or of the last run while none or several are, from a history
// of three runs whose later two gave alerts.
TEST(HistoryDialogAlertsTest, TheAlertsOfTheSelectedOrTheLastRun) {
    testsupport::TempDir dir;
    // The run numbers come back in the order of the runs, so index 2 is the last run.
    const auto numbers = testsupport::writeMarkedHistory(dir.path(), testsupport::nowMs());
    ASSERT_TRUE(numbers);
    HistoryDialogModel dialog(history::historyFile(dir.path()), {});
    // Builds one alert row in the column order checked at the end of the test: rule, link, title,
    // value before, value after.
    const auto alertOf = [](const char* id, const char* before, const char* after) {
        return std::vector<std::string>{"price-down:10", testsupport::markedItemLink(id), text::gbk("商品 ") + id,
                                        before, after};
    };
    using Rows = std::vector<std::vector<std::string>>;
    const Rows lastRun = {alertOf("c", "30", "20")};
    struct Case {
        const char* what;
        std::vector<int> selected; // rows of the runs table
        std::int64_t run;          // whose alerts show
        Rows expected;
    };
    // A single selected run without alerts shows an empty table; only no selection or several fall
    // back to the last run.
    const std::vector<Case> cases = {
        {"none selected", {}, (*numbers)[2], lastRun},
        {"the second run", {1}, (*numbers)[1], {alertOf("a", "100", "80")}},
        {"the first run: none", {0}, (*numbers)[0], {}},
        {"two selected", {0, 1}, (*numbers)[2], lastRun},
        {"the last run", {2}, (*numbers)[2], lastRun},
    };
    dialog.refresh();
    // The last run's alerts show right after a refresh, before any selection is reported.
    EXPECT_EQ(dialog.alertRows(), lastRun);
    EXPECT_EQ(dialog.alertsCaption(), history::runAlertsText((*numbers)[2], 1));
    // The caption is also written out, because the check above would follow any change made to
    // runAlertsText.
    EXPECT_EQ(dialog.alertsCaption(), text::gbk("第 3 次采集的提醒：1 条"));
    for (const Case& c : cases) {
        // One dialog goes through all the cases, so a row left over from the selection before
        // would show: the run without alerts comes right after one that has an alert.
        dialog.selectionChanged(c.selected);
        EXPECT_EQ(dialog.alertRows(), c.expected) << c.what;
        EXPECT_EQ(dialog.alertsCaption(), history::runAlertsText(c.run, c.expected.size())) << c.what;
    }
    // Captions as the alerts CSV of the command line has them.
    EXPECT_EQ(HistoryDialogModel::alertCaptions(),
              (std::vector<std::string>{text::gbk("规则"), text::gbk("链接"), text::gbk("商品标题"), text::gbk("之前"),
                                        text::gbk("之后")}));
}

TEST(HistoryDialogAlertsTest, NoHistoryNoAlertsAndNoCaption) {
    testsupport::TempDir dir;
    HistoryDialogModel dialog(history::historyFile(dir.path()), {});
    dialog.refresh();
    // No selection falls back to the last run, and here there is none. The caption is then empty,
    // unlike that of a run with zero alerts, which still has its text.
    dialog.selectionChanged({});
    EXPECT_TRUE(dialog.alertRows().empty());
    EXPECT_EQ(dialog.alertsCaption(), "");
}

} // namespace

// The window and the run history: runs recorded, rows of links no earlier run recorded tinted
// (the cells unchanged), and 采集记录… listing, loading, comparing and exporting runs.
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>
#include <set>
#include <string>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "SamplePlatform.h"
#include "window-qt/AppState.h"
#include "window-qt/CoreText.h"
#include "window-qt/HistoryDialog.h"
#include "window-qt/MainWindow.h"
#include "window-qt/ResultsTable.h"
#include "window-qt/SettingsDialog.h"
#include "window-qt/WindowHistory.h"
#include "history/Database.h"
#include "history/HistoryStore.h"
#include "history/RunDiff.h"
#include "history/Schema.h"
#include "listtools/TableExport.h"
#include "os/WholeFile.h"
#include "results/RowStore.h"
#include "settings/SettingsFile.h"
#include "support/OlderHistory.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;

QString qs(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A window over a program directory with a data/ folder, as an installation has.
struct HistoryWindow {
    explicit HistoryWindow(const fs::path& directory, const std::string& base) : window(state, directory, base, base) {}
    qtwindow::AppState state;
    qtwindow::MainWindow window;
};

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private:
    void collect(const char* keywordsUtf8) {
        m_window->window.port().setBoxText(results::Box::SearchKeywords, text::gbk(keywordsUtf8));
        m_window->window.port().setBoxText(results::Box::PagesPerKeyword, "2");
        auto* start = m_window->window.findChild<QPushButton*>(qs("按钮_高佣开始采集"));
        QVERIFY(start != nullptr);
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->window.collectionRunning() && start->isEnabled(), 30000);
    }
    qtwindow::ResultsTable& model() { return m_window->window.resultsTable(); }
    // A new row shows on the new rows' background; any other on the list's own.
    bool markedNew(int row) {
        const QVariant background = model().data(model().index(row, 1), Qt::BackgroundRole);
        return background.isValid() && background.value<QBrush>().color() == qtwindow::ResultsTable::newRowBackground();
    }
    std::string cell(int row, int column) { return model().cellText(row, column); }
    fs::path historyFile() const { return history::historyFile(m_dir->path()); }
    // The recorder wrote the run's end, after all its rows.
    bool runRecordedWhole(std::int64_t run) const {
        history::HistoryStore store;
        return store.open(historyFile(), false).opened() && store.run(run) &&
               store.run(run)->end == history::RunEnd::Normal;
    }

    std::unique_ptr<testsupport::TempDir> m_dir;
    std::unique_ptr<sampleplatform::SamplePlatform> m_platform;
    std::unique_ptr<HistoryWindow> m_window;
    std::string m_base;

private slots:
    void init() {
        m_dir = std::make_unique<testsupport::TempDir>();
        fs::create_directory(m_dir->path() / "data");
        m_platform = std::make_unique<sampleplatform::SamplePlatform>();
        sampleplatform::Options options;
        options.port = 0;
        options.pages = 2;
        const int port = m_platform->start(options);
        QVERIFY(port > 0);
        m_base = "http://127.0.0.1:" + std::to_string(port);
        m_window = std::make_unique<HistoryWindow>(m_dir->path(), m_base);
        m_window->window.startUp();
    }

    void cleanup() {
        m_window.reset();
        m_platform.reset();
        m_dir.reset();
    }

    void runsAreRecordedAndNewRowsMarked() {
        collect("男装");
        const int first = model().rowCount();
        QVERIFY(first > 20);
        // No earlier run: every row is new, once the recorder's answer is in.
        QTRY_COMPARE_WITH_TIMEOUT(model().newRowCount(), first, 10000);
        for (int row = 0; row < first; ++row)
            QVERIFY2(markedNew(row), qPrintable(QString::number(row)));
        QCOMPARE(m_window->window.history().menu()->title(), qs("历史（新 %1）").arg(first));
        std::set<std::string> firstLinks;
        for (int row = 0; row < first; ++row)
            firstLinks.insert(cell(row, 9));

        collect("男装\n女装");
        const int rows = model().rowCount();
        QVERIFY(rows > first);
        int expectedFresh = 0;
        for (int row = 0; row < rows; ++row)
            expectedFresh += firstLinks.contains(cell(row, 9)) ? 0 : 1;
        QTRY_COMPARE_WITH_TIMEOUT(model().newRowCount(), expectedFresh, 10000);
        int fresh = 0;
        for (int row = 0; row < rows; ++row) {
            // The items of the first run are known; the 女装 items it did not have are new.
            const bool known = firstLinks.contains(cell(row, 9));
            QCOMPARE(markedNew(row), !known);
            fresh += known ? 0 : 1;
            if (text::gbkToUtf8(cell(row, 1)).find("女装") == std::string::npos)
                QVERIFY(known);
        }
        QVERIFY(fresh > 0 && fresh < rows);
        QCOMPARE(model().newRowCount(), fresh);
        QCOMPARE(m_window->window.history().menu()->title(), qs("历史（新 %1）").arg(fresh));
        // The view only: the list holds the cells a run holds, as the history recorded them.
        QTRY_VERIFY_WITH_TIMEOUT(runRecordedWhole(2), 10000);
        history::HistoryStore store;
        QVERIFY(store.open(historyFile(), false).opened());
        const auto recorded = store.rows(2);
        QVERIFY(recorded.has_value());
        QCOMPARE(static_cast<int>(recorded->size()), rows);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < results::kColumnCount; ++column)
                QCOMPARE(cell(row, column), (*recorded)[static_cast<std::size_t>(row)].cells[column]);
        QCOMPARE(store.run(1)->rowsNew, static_cast<std::int64_t>(first));
        QCOMPARE(store.run(2)->rowsNew, static_cast<std::int64_t>(fresh));
    }

    void settingTurnsRecordingOffAndOnFromTheNextRun() {
        // Off in the file from the start: the window makes no history file at all.
        m_window.reset();
        QVERIFY(os::writeWholeFile(settings::settingsFile(m_dir->path()), "[history]\nkeep = false\n"));
        m_window = std::make_unique<HistoryWindow>(m_dir->path(), m_base);
        m_window->window.startUp();
        QVERIFY(!m_window->window.history().recording());
        collect("男装");
        QVERIFY(model().rowCount() > 0);
        QVERIFY(!fs::exists(historyFile()));

        // Turned on in 设置…: the next run is recorded.
        const auto keepHistory = [this](bool keep) {
            m_window->window.setSettingsDialogDriver([keep](qtwindow::SettingsDialog& dialog) -> int {
                QCheckBox* check = dialog.switchBox(settings::Key::HistoryKeep);
                if (check == nullptr || dialog.box(settings::Key::HistoryKeep) != nullptr)
                    return QDialog::Rejected;
                check->setChecked(keep);
                QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
                return dialog.result();
            });
            for (QAction* action : m_window->window.menuBar()->actions())
                if (action->text() == qs("设置…"))
                    action->trigger();
        };
        keepHistory(true);
        QVERIFY(m_window->window.history().recording());
        QVERIFY(m_window->window.history().problem().isEmpty());
        collect("男装");
        const auto runCount = [this] {
            history::HistoryStore store;
            const bool opened = store.open(historyFile(), false).opened();
            return opened ? static_cast<int>(store.runs()->size()) : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(runCount(), 1, 10000);

        // Off again: the file stays as it is, the next run goes unrecorded and the dialog says why.
        keepHistory(false);
        QVERIFY(!m_window->window.history().recording());
        QCOMPARE(m_window->window.history().problem(), qs("设置中已关闭采集记录。"));
        collect("女装");
        QVERIFY(model().rowCount() > 0);
        m_window.reset(); // whatever the recorder still held is written by now
        QCOMPARE(runCount(), 1);
        const std::string saved = os::readWholeFile(settings::settingsFile(m_dir->path())).value_or("");
        QVERIFY(saved.find("keep = false") != std::string::npos);
    }

    void dialogLoadsComparesAndExportsRuns() {
        collect("男装");
        collect("男装\n女装");
        const int secondRows = model().rowCount();
        qtwindow::WindowHistory& history = m_window->window.history();
        QAction* records = history.menu()->findChild<QAction*>(qs("historyRecordsAction"));
        QVERIFY(records != nullptr);
        QCOMPARE(records->text(), qs("采集记录…"));
        records->trigger();
        qtwindow::HistoryDialog* dialog = history.dialog();
        QVERIFY(dialog != nullptr && dialog->isVisible());
        QCOMPARE(dialog->runsTable()->rowCount(), 2);
        QCOMPARE(dialog->runsTable()->item(1, 0)->text(), qs("2"));
        QCOMPARE(dialog->runsTable()->item(1, 3)->text(), qs("正常结束"));
        QCOMPARE(dialog->runsTable()->item(1, 5)->text(), QString::number(secondRows));

        // Run 1 into the list, as a run fills it: the count text, the snapshot for the filters.
        dialog->selectRuns({0});
        dialog->loadSelectedRun();
        history::HistoryStore store;
        QVERIFY(store.open(historyFile(), false).opened());
        const auto runOne = store.rows(1);
        QCOMPARE(model().rowCount(), static_cast<int>(runOne->size()));
        QCOMPARE(cell(0, 9), (*runOne)[0].cells[9]);
        QVERIFY(markedNew(0)); // nothing came before run 1
        QCOMPARE(m_window->window.statusText(1), qs("共采集到：%1件宝贝").arg(runOne->size()));
        m_window->window.port().setBoxText(results::Box::CommissionLow, "-1");
        m_window->window.port().setBoxText(results::Box::CommissionHigh, "100000");
        QTest::mouseClick(m_window->window.findChild<QPushButton*>(qs("按钮_高佣金过滤")), Qt::LeftButton);
        QCOMPARE(model().rowCount(), static_cast<int>(runOne->size()));

        // The comparison: every 女装 item is new in run 2.
        dialog->selectRuns({0, 1});
        dialog->compareSelectedRuns();
        const auto lines = history::diffRuns(*runOne, *store.rows(2));
        QVERIFY(!lines.empty());
        QCOMPARE(dialog->diffTable()->rowCount(), static_cast<int>(lines.size()));
        QCOMPARE(dialog->diffTable()->item(0, 0)->text(), qs("新增"));
        QCOMPARE(dialog->diffTable()->item(0, 1)->text(), qtwindow::fromCoreText(lines[0].link));

        const fs::path diffFile = m_dir->path() / "diff.csv";
        history.setSaveDialogDriver([&](QFileDialog& fileDialog) {
            fileDialog.selectFile(qtwindow::fromPath(diffFile));
            return static_cast<int>(QDialog::Accepted);
        });
        dialog->exportCsv();
        QCOMPARE(os::readWholeFile(diffFile).value_or(""),
                 history::diffCsv(lines, listtools::TableEncoding::Utf8WithBom));

        // A run's own rows, exported as the list's CSV export writes them.
        dialog->refresh();
        dialog->selectRuns({1});
        const fs::path runFile = m_dir->path() / "run2.csv";
        history.setSaveDialogDriver([&](QFileDialog& fileDialog) {
            fileDialog.selectFile(qtwindow::fromPath(runFile));
            return static_cast<int>(QDialog::Accepted);
        });
        dialog->exportCsv();
        results::RowStore runTwo;
        const auto runTwoRows = store.rows(2);
        QVERIFY(runTwoRows.has_value());
        for (const history::RecordedRow& row : *runTwoRows)
            runTwo.appendFilledRow(row.cells);
        QCOMPARE(os::readWholeFile(runFile).value_or(""),
                 listtools::tableCsv(runTwo, listtools::TableEncoding::Utf8WithBom));
    }

    void openingAndClosingTheWindowWritesNothing() {
        // init()'s window has started up and applied its settings; the dialog looks too.
        m_window->window.history().openDialog();
        QVERIFY(m_window->window.history().dialog()->message().contains(qs("还没有采集记录")));
        m_window.reset();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QVERIFY2(!fs::exists(historyFile().string() + suffix), suffix);
    }

    void aLockedHistoryNeverHoldsTheWindow() {
        auto* start = m_window->window.findChild<QPushButton*>(qs("按钮_高佣开始采集"));
        QVERIFY(start != nullptr);
        const auto runsRecorded = [this] {
            history::HistoryStore store;
            const auto runs = store.open(historyFile(), false).opened() ? store.runs() : std::nullopt;
            return runs ? *runs : std::vector<history::RunSummary>{};
        };
        collect("男装");
        QTRY_VERIFY_WITH_TIMEOUT(runsRecorded().size() == 1 && runsRecorded()[0].end == history::RunEnd::Normal, 10000);
        std::set<std::string> firstLinks;
        for (int row = 0; row < model().rowCount(); ++row)
            firstLinks.insert(cell(row, 9));

        // Another program's write transaction, for longer than anything here takes.
        auto blocker = std::make_unique<history::Database>();
        QVERIFY(blocker->open(historyFile(), false));
        QVERIFY(blocker->execute("BEGIN IMMEDIATE"));
        collect("男装\n女装");
        const int secondRows = model().rowCount();
        // Reading is not held up by a writer: the rows learn which links are known.
        int fresh = 0;
        for (int row = 0; row < secondRows; ++row)
            fresh += firstLinks.contains(cell(row, 9)) ? 0 : 1;
        QVERIFY(fresh > 0 && fresh < secondRows);
        QTRY_COMPARE_WITH_TIMEOUT(model().newRowCount(), fresh, 10000);

        // The last run is still waiting for the file; the next start click is not.
        m_window->window.port().setBoxText(results::Box::SearchKeywords, text::gbk("女装"));
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(start, Qt::LeftButton);
        const qint64 clickMs = clock.elapsed();
        QVERIFY2(clickMs < history::HistoryStore::kBusyTimeoutMs / 2, qPrintable(QString::number(clickMs)));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->window.collectionRunning() && start->isEnabled(), 30000);
        const int thirdRows = model().rowCount();
        QVERIFY(thirdRows > 0);
        // Both runs are in the list before anything of them is in the file (read as a reader
        // does; opening a store would wait for the lock).
        const auto runsInFile = [this] {
            history::Database reader;
            std::int64_t count = -1;
            return reader.open(historyFile(), false) && reader.queryInteger("SELECT count(*) FROM runs", count) ? count
                                                                                                                : -1;
        };
        QCOMPARE(runsInFile(), std::int64_t{1});

        // Once the lock goes, both are recorded whole.
        QVERIFY(blocker->execute("COMMIT"));
        QTRY_VERIFY_WITH_TIMEOUT(runsRecorded().size() == 3 && runsRecorded()[2].end == history::RunEnd::Normal, 30000);
        const std::vector<history::RunSummary> runs = runsRecorded();
        QCOMPARE(runs[1].end, history::RunEnd::Normal);
        QCOMPARE(runs[1].rowsKept, std::int64_t{secondRows});
        QCOMPARE(runs[2].rowsKept, std::int64_t{thirdRows});

        // A window whose recorder has not opened the file yet, closed during a run that waits
        // for the lock: the close does not wait, and the run is not recorded.
        m_window = std::make_unique<HistoryWindow>(m_dir->path(), m_base);
        m_window->window.startUp();
        start = m_window->window.findChild<QPushButton*>(qs("按钮_高佣开始采集"));
        QVERIFY(blocker->execute("BEGIN IMMEDIATE"));
        m_window->window.port().setBoxText(results::Box::SearchKeywords, text::gbk("男装"));
        clock.restart();
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(m_window->window.collectionRunning());
        m_window->window.close();
        m_window.reset();
        const qint64 closeMs = clock.elapsed();
        QVERIFY2(closeMs < history::HistoryStore::kBusyTimeoutMs / 2, qPrintable(QString::number(closeMs)));
        QCOMPARE(runsInFile(), std::int64_t{3});
        QVERIFY(blocker->execute("COMMIT"));
        QCOMPARE(runsRecorded().size(), std::size_t{3});
    }

    void aFailedWriteIsSaidWhileTheRunGoesOn() {
        // Another program's trigger refuses every new run record.
        {
            history::HistoryStore store;
            QVERIFY(store.open(historyFile(), true).opened());
            QVERIFY(store.database().execute(
                "CREATE TRIGGER refusal BEFORE INSERT ON runs BEGIN SELECT RAISE(ABORT, 'no new runs'); END"));
        }
        collect("男装");
        QVERIFY(model().rowCount() > 0);
        // Said after the run's own end text, which would hide it.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->window.statusText(0),
                                  qs("采集记录写入失败：无法开始记录本次采集：no new runs"), 10000);
    }

    void anOlderFileIsBroughtUpToDateByTheNextRunNotByTheDialog() {
        // A history of the previous layout with one run: the dialog, on the window's thread,
        // leaves it as it is and says so; the next run's recorder brings it up to date.
        m_window.reset();
        QVERIFY(testsupport::writeOlderHistory(historyFile()));
        const auto before = os::readWholeFile(historyFile());
        m_window = std::make_unique<HistoryWindow>(m_dir->path(), m_base);
        m_window->window.startUp();
        m_window->window.history().openDialog();
        qtwindow::HistoryDialog* dialog = m_window->window.history().dialog();
        QVERIFY2(dialog->message().contains(qs("下次采集时会把它更新")), qPrintable(dialog->message()));
        QCOMPARE(dialog->runsTable()->rowCount(), 0);
        dialog->close();
        QCOMPARE(os::readWholeFile(historyFile()), before);

        collect("男装");
        QVERIFY(model().rowCount() > 0);
        // Every row is new: none of them was in the old run.
        QTRY_COMPARE_WITH_TIMEOUT(model().newRowCount(), model().rowCount(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(runRecordedWhole(2), 10000);
        m_window->window.history().openDialog();
        dialog = m_window->window.history().dialog();
        QCOMPARE(dialog->runsTable()->rowCount(), 2);
        history::HistoryStore store;
        QVERIFY(store.open(historyFile(), false).opened());
        QCOMPARE(store.rows(1)->front().cells[results::kLinkColumn], std::string("http://old/1"));
        QCOMPARE(store.run(2)->rowsKept, static_cast<std::int64_t>(model().rowCount()));
    }

    void unusableFileIsSaidAndLeftAlone_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("said");
        QTest::newRow("newerKestrava") << qs("CREATE TABLE runs(id INTEGER); PRAGMA user_version = 7; "
                                             "PRAGMA application_id = ") +
                                              QString::number(history::kApplicationId)
                                       << qs("由更新版本的 Kestrava 写入");
        QTest::newRow("anotherProgram") << qs("CREATE TABLE accounts(name TEXT); PRAGMA user_version = 2;")
                                        << qs("不是 Kestrava 的采集记录");
    }

    void unusableFileIsSaidAndLeftAlone() {
        // A file that is no history of this build: nothing recorded, the file as it was, no log
        // made beside it, the dialog says why.
        QFETCH(QString, sql);
        QFETCH(QString, said);
        m_window.reset();
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(historyFile().string() + suffix);
        {
            history::Database unusable;
            QVERIFY(unusable.open(historyFile(), true));
            QVERIFY(unusable.execute(sql.toStdString()));
        }
        const auto before = os::readWholeFile(historyFile());
        m_window =
            std::make_unique<HistoryWindow>(m_dir->path(), "http://127.0.0.1:" + std::to_string(m_platform->port()));
        m_window->window.startUp();
        collect("男装");
        QVERIFY(model().rowCount() > 0);
        QVERIFY(!markedNew(0));
        // Said as the run's failure to record, where the run's own texts are.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->window.statusText(0).startsWith(qs("采集记录写入失败：")) &&
                                     m_window->window.statusText(0).contains(said),
                                 10000);
        m_window->window.history().openDialog();
        QVERIFY2(m_window->window.history().dialog()->message().contains(said),
                 qPrintable(m_window->window.history().dialog()->message()));
        QCOMPARE(m_window->window.history().dialog()->runsTable()->rowCount(), 0);
        m_window.reset();
        QCOMPARE(os::readWholeFile(historyFile()), before);
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QVERIFY2(!fs::exists(historyFile().string() + suffix), suffix);
    }
};

QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"

// 保存为定时采集… and 定时采集 in the real window offscreen: the menu bar's entries clicked, the
// dialogs' boxes typed into and their buttons clicked, the watch written into the program
// directory and its units into a config folder of the test's own (systemd does not run here).
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "WindowFixture.h"
#include "os/WholeFile.h"
#include "support/Environment.h"
#include "support/TempDir.h"
#include "watch/SchedulerFiles.h"
#include "watch/WatchFile.h"
#include "watch/WatchState.h"
#include "window-qt/WatchDialog.h"
#include "window-qt/WatchListDialog.h"

using apptest::gbk;
using apptest::qs;
using Field = windowcore::WatchForm::Field;

namespace {

namespace fs = std::filesystem;

// Every test here starts from this file, and the checks lean on its parts: the name morning is
// already taken, team is the one channel to tick, 6h is listed as 每 6 小时, and the two alert rules
// show in the form as "new back:30".
const std::string kWatches =
    "[channel.team]\nkind = \"webhook\"\nurl = \"http://127.0.0.1:9/hook\"\n\n"
    "[watch.morning]\nkeywords = [\"连衣裙\"]\nevery = \"6h\"\nalerts = [\"new\", \"back:30\"]\n";

// The click must have run the dialog's driver by the time it returns, as callers look at the
// results on their next line. A QVERIFY that fails here returns from this helper only, not from
// the test that called it.
void clickMenu(apptest::TestWindow& t, const char* name) {
    QAction* action = t.window.menuBar()->findChild<QAction*>(qs(name));
    QVERIFY(action != nullptr);
    QMenuBar* bar = t.window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
}

// Replaces the box's text as typing does; Chinese comes as an input method's commit.
void typeInto(QLineEdit* box, const QString& text) {
    // Selecting and deleting first leaves the box empty, so the commit replaces the old text
    // instead of adding to it. sendEvent delivers at once, so reason labels and the OK button can
    // be checked straight after without spinning the event loop.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(box, &commit);
}

// Item rectangles are in the viewport's coordinates, so the click goes to the viewport and not to
// the table itself. The row needs an item in column 0.
void clickRow(QTableWidget* table, int row) {
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
}

} // namespace

// Qt Test runs only the private slots; the static helpers above them are called from the dialog
// drivers, while the menu click is still under way. A check that fails in a helper ends just that
// helper, which is why the tests ask currentTestFailed() before going on.
class WatchWindowTest : public QObject {
    Q_OBJECT

private:
    // Types a taken name, then a free one; a refused schedule, then a good one; ticks the channel; OK.
    static void fillNewWatch(qtwindow::WatchDialog& dialog) {
        // The driver stands in for the dialog's own modal loop, so it has to show the dialog
        // itself. isVisible() on a reason label is true only when its parents are shown too.
        dialog.show();
        QLineEdit* name = dialog.box(Field::Name);
        QLineEdit* schedule = dialog.box(Field::Schedule);
        QVERIFY(!dialog.okButton()->isEnabled());
        QVERIFY(dialog.reasonLabel(Field::Name)->isVisible());
        // This name is taken by the watch in kWatches.
        typeInto(name, qs("morning"));
        QCOMPARE(dialog.reasonLabel(Field::Name)->text(), qs("已有同名的定时采集"));
        typeInto(name, qs("夏装"));
        QVERIFY(!dialog.reasonLabel(Field::Name)->isVisible());
        typeInto(schedule, qs("7h"));
        QVERIFY(dialog.reasonLabel(Field::Schedule)->text().startsWith(qs("定时无效")));
        QVERIFY(!dialog.okButton()->isEnabled());
        typeInto(schedule, qs("08:30"));
        QVERIFY(dialog.okButton()->isEnabled());
        QLineEdit* rules = dialog.box(Field::AlertRules);
        QCOMPARE(rules->objectName(), qs("watch.alerts"));
        // The full-width comma does not separate rules, so the reason quotes the whole text as one
        // bad rule. With the ASCII comma typed next, the same words become two rules, saved as
        // price-down:10 and new.
        typeInto(rules, qs("price-down:10，new"));
        QVERIFY(dialog.reasonLabel(Field::AlertRules)->isVisible());
        QVERIFY2(dialog.reasonLabel(Field::AlertRules)->text().startsWith(qs("提醒规则“price-down:10，new”无效")),
                 qPrintable(dialog.reasonLabel(Field::AlertRules)->text()));
        QVERIFY(!dialog.okButton()->isEnabled());
        typeInto(rules, qs("price-down:10, new"));
        QVERIFY(!dialog.reasonLabel(Field::AlertRules)->isVisible());
        QVERIFY(dialog.okButton()->isEnabled());
        QCOMPARE(dialog.channelBoxes().size(), std::size_t(1));
        QCheckBox* team = dialog.channelBoxes().front();
        QCOMPARE(team->text(), qs("team"));
        // A check box reacts only on its indicator and label, and the widget may be wider than
        // both. A point 4 pixels from the left edge, at half height, lands on the indicator where
        // the centre could miss.
        QTest::mouseClick(team, Qt::LeftButton, {}, QPoint(4, team->height() / 2));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    }

    // Runs inside useTheList's click on the edit button, with the list still open. It changes the
    // schedule alone, from 6h to 30m, which the list must then show as 每 30 分钟.
    static void editToHalfHourly(qtwindow::WatchDialog& dialog) {
        dialog.show();
        QCOMPARE(dialog.box(Field::Name)->text(), qs("morning"));
        QCOMPARE(dialog.box(Field::AlertRules)->text(), qs("new back:30"));
        typeInto(dialog.box(Field::Schedule), qs("30m"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    }

    // Selects the watch, edits it, runs it, removes it, checking the table after each.
    static void useTheList(qtwindow::WatchListDialog& dialog) {
        // The steps build on each other: the row clicked here stays the selected one for editing,
        // running and removing, and removal comes last because it empties the table.
        dialog.show();
        QTableWidget* table = dialog.table();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), qs("morning"));
        QCOMPARE(table->item(0, 1)->text(), qs("每 6 小时"));
        // No state file has been written for this watch, so it counts as never run.
        QCOMPARE(table->item(0, 2)->text(), qs("从未运行"));
        QVERIFY(!dialog.editButton()->isEnabled());
        clickRow(table, 0);
        QVERIFY(dialog.editButton()->isEnabled());

        // The edit dialog opens, is filled and closes within this click, so the new schedule can
        // be read from the table on the next line.
        QTest::mouseClick(dialog.editButton(), Qt::LeftButton);
        QCOMPARE(table->item(0, 1)->text(), qs("每 30 分钟"));
        QVERIFY(dialog.message().startsWith(qs("已保存定时采集“morning”")));

        // The row says it is running before the event loop has brought back the failed start, so
        // that state is compared at once. Only the failure message needs QTRY_VERIFY, which keeps
        // the loop turning until it arrives.
        QTest::mouseClick(dialog.runButton(), Qt::LeftButton);
        QCOMPARE(table->item(0, 3)->text(), qs("正在运行…"));
        QVERIFY(!dialog.runButton()->isEnabled());
        QTRY_VERIFY(dialog.message().startsWith(qs("无法启动")));
        QVERIFY(dialog.runButton()->isEnabled());

        // The driver answers the removal question with yes in place of a real box. It writes to
        // this local by reference, so it must not be called after useTheList returns.
        QString asked;
        dialog.setQuestionDriver([&](const QString& question) {
            asked = question;
            return true;
        });
        QTest::mouseClick(dialog.removeButton(), Qt::LeftButton);
        QVERIFY(asked.contains(qs("“morning”")));
        QCOMPARE(table->rowCount(), 0);
    }

private slots:
    // Qt Test calls this before each test. The unit files go below XDG_CONFIG_HOME, so it has to
    // point into the temporary folder before a watch is saved, or they would land in the user's
    // own systemd folder.
    void init() {
        m_config = std::make_unique<testsupport::TempDir>();
        testsupport::setEnvironmentVariable("XDG_CONFIG_HOME", m_config->path().string());
    }
    void cleanup() {
        testsupport::unsetEnvironmentVariable("XDG_CONFIG_HOME");
        m_config.reset();
    }

    void saveAsWatchFromTheMenuBar() {
        apptest::TestWindow t;
        t.window.show();
        fs::create_directories(t.dir.path() / "data");
        QVERIFY(os::writeWholeFile(watch::watchesFile(t.dir.path()), kWatches));
        t.window.session().setCollectProgram(t.dir.path() / "kestrava-collect");
        // Shows that the driver ran at all. Without it, a menu entry that opened nothing would
        // skip every check in fillNewWatch unnoticed.
        bool opened = false;
        t.window.setWatchDialogDrivers(
            [&](qtwindow::WatchDialog& dialog) {
                opened = true;
                fillNewWatch(dialog);
                // The OK click has set the result by now; handing it back is how the window learns
                // that the dialog was accepted.
                return dialog.result();
            },
            nullptr);
        clickMenu(t, "saveWatchAction");
        QVERIFY(opened);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(t.window.statusText(0).startsWith(qs("已保存定时采集“夏装”（每天 08:30）")),
                 qPrintable(t.window.statusText(0)));
        // Read back from disk, not from the window. Names and keywords come back in GBK although
        // the file is UTF-8, hence gbk() around the expected texts. The test types no keyword, so
        // 男装 is what the window already held.
        const watch::WatchesFile file = watch::readWatchesFile(watch::watchesFile(t.dir.path()));
        const watch::Watch* saved = file.watchNamed(gbk("夏装"));
        QVERIFY(saved != nullptr);
        QCOMPARE(saved->keywords, std::vector<std::string>{gbk("男装")});
        QCOMPARE(saved->notify, std::vector<std::string>{"team"});
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(saved->alertRules, (std::vector<std::string>{"price-down:10", "new"}));
        QVERIFY(fs::exists(m_config->path() / "systemd" / "user" / (watch::unitBaseName(gbk("夏装")) + ".timer")));
    }

    void theListEditsRemovesAndRunsFromItsButtons() {
        apptest::TestWindow t;
        t.window.show();
        fs::create_directories(t.dir.path() / "data");
        QVERIFY(os::writeWholeFile(watch::watchesFile(t.dir.path()), kWatches));
        // No such program: 立即运行's end comes back through the window's loop all the same.
        t.window.session().setCollectProgram(t.dir.path() / "no-such-program");
        bool listed = false;
        // Both drivers are needed: the list's edit button opens a WatchDialog of its own while the
        // list is still up.
        t.window.setWatchDialogDrivers(
            [](qtwindow::WatchDialog& dialog) {
                editToHalfHourly(dialog);
                return dialog.result();
            },
            [&](qtwindow::WatchListDialog& dialog) {
                listed = true;
                useTheList(dialog);
                return 0;
            });
        clickMenu(t, "watchesAction");
        QVERIFY(listed);
        if (QTest::currentTestFailed())
            return;
        const watch::WatchesFile file = watch::readWatchesFile(watch::watchesFile(t.dir.path()));
        // Removing the last watch must leave the channel in the file.
        QVERIFY(file.watches.empty());
        QCOMPARE(file.channels.size(), std::size_t(1));
    }

    // 立即运行, then 定时采集 closed before the run ends: status part 0 of the main window says how
    // it ended. The program the dialog starts waits on a pipe, so the run ends only when told.
    void aRunEndingAfterTheListClosedIsSaidInTheStatusBar() {
        apptest::TestWindow t;
        t.window.show();
        fs::create_directories(t.dir.path() / "data");
        QVERIFY(os::writeWholeFile(watch::watchesFile(t.dir.path()), kWatches));
        const fs::path go = t.dir.path() / "go";
        QCOMPARE(::mkfifo(go.c_str(), 0600), 0);
        const fs::path program = t.dir.path() / "slow-collect";
        // The shell blocks on opening the pipe until a writer comes, then reads one line and ends
        // with status 3, the number expected in the status bar.
        QVERIFY(os::writeWholeFile(program, "#!/bin/sh\nread line < '" + go.string() + "'\nexit 3\n"));
        fs::permissions(program, fs::perms::owner_all);
        t.window.session().setCollectProgram(program);
        // An earlier run's outcome: this run records none, so the line must not repeat it.
        watch::WatchState earlier;
        earlier.lastRun = 86400;
        earlier.lastOutcome = "12 rows, 3 new";
        QVERIFY(watch::writeWatchStates(watch::watchStateFile(t.dir.path()), {{"morning", earlier}}));
        // The driver returns while the program is still blocked on the pipe, so the list is closed
        // before the run can end. No edit dialog opens here, hence the nullptr.
        t.window.setWatchDialogDrivers(nullptr, [](qtwindow::WatchListDialog& dialog) {
            dialog.show();
            clickRow(dialog.table(), 0);
            QTest::mouseClick(dialog.runButton(), Qt::LeftButton);
            return 0;
        });
        clickMenu(t, "watchesAction");
        // Taken before the pipe is written, when the run cannot have ended, so a later change of
        // the text is its outcome.
        const QString before = t.window.statusText(0);
        // Opening the pipe for writing waits until the script has opened it for reading. The
        // temporary stream is flushed and closed at the end of this statement, which lets the
        // script go on.
        std::ofstream(go) << "go\n";
        QTRY_VERIFY2(t.window.statusText(0) != before, qPrintable(before));
        QCOMPARE(t.window.statusText(0), qs("定时采集“morning”运行未成功（退出状态 3）"));
    }

private:
    // Made anew by init() and deleted by cleanup(), so no unit file carries over from one test to
    // the next.
    std::unique_ptr<testsupport::TempDir> m_config;
};

QTEST_MAIN(WatchWindowTest)
#include "WatchWindowTest.moc"

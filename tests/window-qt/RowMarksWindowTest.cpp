// The posted and alerted marks as the Qt window draws them: a real history of several runs in
// the program directory, the real window, its list's display role, and 复制为文案 through the
// right-click menu marking the row it copied.
#include <filesystem>
#include <string>

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QTableView>
#include <QtTest>

#include "WindowFixture.h"
#include "os/WholeFile.h"
#include "support/MarkedHistory.h"
#include "window-core/RowMarks.h"
#include "window-qt/CoreText.h"
#include "window-qt/ResultsTable.h"
#include "window-qt/ResultsTableMenu.h"

using apptest::qs;

class RowMarksWindowTest : public QObject {
    Q_OBJECT

private slots:
    void theNumberCellShowsTheMarksAndACopyMarksItsRow();
};

void RowMarksWindowTest::theNumberCellShowsTheMarksAndACopyMarksItsRow() {
    apptest::TestWindow t;
    QVERIFY(testsupport::writeMarkedHistory(t.dir.path(), testsupport::nowMs()));
    QVERIFY(os::writeWholeFile(t.dir.path() / "data" / "templates.toml",
                               "[templates.\"短\"]\ntext = \"{序号}|{链接}\"\ndefault = true\n"));
    t.window.startUp();
    t.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.window));
    const char* const ids[] = {"a", "b", "c", "d", "e"};
    QVERIFY(t.window.port().withList([&](results::ResultsList& list) {
        int number = 0;
        for (const char* id : ids) {
            results::Row row = testsupport::markedItem(id, "9");
            row[0] = std::to_string(++number);
            list.appendFilledRow(row);
        }
    }));
    auto* view = t.window.findChild<QTableView*>(qs("超级列表框_高佣采集宝贝"));
    QVERIFY(view != nullptr);
    QCOMPARE(view->model()->rowCount(), 5);
    const QString alerted = qtwindow::fromCoreText(windowcore::RowMarks::alertedSign());
    const QString posted = qtwindow::fromCoreText(windowcore::RowMarks::postedSign());
    const auto shown = [&](int row, int column) { return view->model()->index(row, column).data().toString(); };
    // c alerted in the last run, d posted 2 days ago; b's post is older than 7 days.
    const QStringList expected = {qs("1"), qs("2"), alerted + qs("3"), posted + qs("4"), qs("5")};
    for (int row = 0; row < 5; ++row)
        QCOMPARE(shown(row, 0), expected[row]);
    QCOMPARE(shown(2, 9), qtwindow::fromCoreText(testsupport::markedItemLink("c")));

    // 复制为文案 on row e through the right-click menu: the post carries no mark, and e
    // is marked posted from then on.
    qtwindow::ResultsTableMenu& menu = t.window.resultsTableMenu();
    menu.setMenuDriver([](QMenu& shown, const QPoint& at) {
        shown.popup(at);
        if (auto* action = shown.findChild<QAction*>(qs("copyPostsAction")))
            QTest::mouseClick(&shown, Qt::LeftButton, {}, shown.actionGeometry(action).center());
        if (shown.isVisible())
            shown.close();
    });
    const QPoint rowE = view->visualRect(view->model()->index(4, 1)).center();
    QTest::mouseClick(t.window.windowHandle(), Qt::RightButton, {}, view->viewport()->mapTo(&t.window, rowE));
    QCOMPARE(QGuiApplication::clipboard()->text(),
             qs("1|") + qtwindow::fromCoreText(testsupport::markedItemLink("e")) + qs("\n"));
    QCOMPARE(shown(4, 0), posted + qs("5"));
    QCOMPARE(t.window.resultsTable().cellText(4, 0), std::string("5"));
}

QTEST_MAIN(RowMarksWindowTest)
#include "RowMarksWindowTest.moc"

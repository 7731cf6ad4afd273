// The results list's own behaviour beyond showing rows, driven through the real window: the
// right-click menu, Ctrl+C, a double-click, and the table export through its save dialog. The
// clipboard is the application's real one; the browser is the one thing replaced.
#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "WindowFixture.h"
#include "window-qt/CoreText.h"
#include "window-qt/ResultsTableMenu.h"
#include "os/WholeFile.h"
#include "results/RowStore.h"
#include "support/ListItems.h"
#include "support/TempDir.h"

using apptest::gbk;
using apptest::qs;

namespace {

namespace fs = std::filesystem;

using Item = testsupport::ListItem;
const auto& kItems = testsupport::kListItems;

// One row as the core puts it for a spreadsheet, as the clipboard holds it.
QString pastedRow(int row) {
    return qtwindow::fromCoreText(testsupport::pastedListRows({row}));
}

// Types into a widget a character at a time, as a keyboard or an input method does.
void typeInto(QWidget* widget, const QString& text) {
    // The text of the event carries the character. The key code stays unknown, since a character
    // such as 收 has no key of its own.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

const char* const kActionNames[] = {"copyLinkAction", "copyTitleAction",   "copyRowsAction",   "copyPostsAction",
                                    "openLinkAction", "exportTableAction", "exportPostsAction"};

} // namespace

class ResultsTableMenuTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ctrlCCopiesTheSelectedRow();
    void ctrlCWithoutSelectionKeepsTheClipboard();
    void menuOnARow_data();
    void menuOnARow();
    void menuBelowTheRows();
    void doubleClick_data();
    void doubleClick();
    void webLink_data();
    void webLink();
    void rowsForASpreadsheet();
    void exportTableThroughTheDialog();
    void exportTableToAVanishedFolder();
    void copyAndExportPosts();

private:
    void fillItems() {
        const bool ran = m_window->window.port().withList([&](results::ResultsList& list) {
            for (const results::Row& row : testsupport::listItemRows())
                list.appendFilledRow(row);
        });
        QVERIFY(ran);
    }

    // Looked up by object name on every call, because each test has a new window and a kept
    // pointer would outlive the old one.
    QTableView* view() { return m_window->window.findChild<QTableView*>(qs("超级列表框_高佣采集宝贝")); }

    // The middle of the row's title cell, in viewport coordinates; inWindow() turns it into the
    // window coordinates that a click on the window handle needs.
    QPoint rowPoint(int row) { return view()->visualRect(view()->model()->index(row, 1)).center(); }

    // Checks the selection at once, so a click that missed its row shows up here and not as a
    // wrong clipboard later.
    void leftClickRow(int row) {
        QTest::mouseClick(windowHandle(), Qt::LeftButton, {}, inWindow(rowPoint(row)));
        QCOMPARE(menu().selectedRows(), std::vector<int>{row});
    }

    // Mouse input as the windowing system delivers it to the window, at a point of the list.
    QWindow* windowHandle() { return m_window->window.windowHandle(); }
    QPoint inWindow(const QPoint& inList) { return view()->viewport()->mapTo(&m_window->window, inList); }

    // A right click: the press selects what is under the pointer and asks for the menu.
    void rightClickAt(const QPoint& point) { QTest::mouseClick(windowHandle(), Qt::RightButton, {}, inWindow(point)); }

    // The menu key: the menu is asked for without a click.
    void menuKeyAt(const QPoint& point) {
        // No mouse press comes before this event, so the selection stays as it was. That is how a
        // test gets a menu with a row selected but none under the pointer.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, point, view()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view()->viewport(), &event);
    }

    // The next menu records which actions it offered and then has `actionName` clicked (none
    // for an empty name: the menu is closed).
    void clickInNextMenu(const QString& actionName) {
        // Must be called before the click or key that asks for the menu: it only resets the
        // records and installs the driver. The driver runs after this function has returned, so it
        // holds its own copy of actionName.
        m_offered.clear();
        m_menuShown = 0;
        menu().setMenuDriver([this, actionName](QMenu& shown, const QPoint& at) {
            ++m_menuShown;
            // A disabled action is treated like an absent one: neither counts as offered.
            for (const char* name : kActionNames)
                if (auto* action = shown.findChild<QAction*>(qs(name)); action && action->isEnabled())
                    m_offered << qs(name);
            // popup() returns at once, which lets the driver click in the open menu. It also has
            // to come before actionGeometry(), which needs the menu laid out.
            shown.popup(at);
            if (auto* action = shown.findChild<QAction*>(actionName))
                QTest::mouseClick(&shown, Qt::LeftButton, {}, shown.actionGeometry(action).center());
            // Choosing an enabled action closes the menu by itself. After a click on a disabled
            // action, or with no such action, it is still open and would take the mouse input
            // meant for the window.
            if (shown.isVisible())
                shown.close();
        });
    }

    qtwindow::ResultsTableMenu& menu() { return m_window->window.resultsTableMenu(); }
    QString clipboard() { return QGuiApplication::clipboard()->text(); }

    // Owned by this object: made in init(), deleted in cleanup() and null in between.
    apptest::TestWindow* m_window = nullptr;
    // The addresses handed to the replaced browser, in order. Empty means the link was turned down
    // before the opener was called.
    std::vector<QUrl> m_opened;
    // What the replaced browser answers; false stands for one that could not be started.
    bool m_openerAnswer = true;
    QStringList m_offered;
    int m_menuShown = 0;
};

void ResultsTableMenuTest::init() {
    m_window = new apptest::TestWindow;
    m_window->window.startUp();
    // The clicks go through the window handle, so the window has to be on screen before a test
    // sends one.
    QVERIFY(QTest::qWaitForWindowExposed(&m_window->window));
    m_opened.clear();
    m_openerAnswer = true;
    // The opener reads m_openerAnswer when it is called, not now, so a test may still change the
    // answer after init().
    menu().setLinkOpener([this](const QUrl& link) {
        m_opened.push_back(link);
        return m_openerAnswer;
    });
    // A known text in the shared clipboard: a test that expects no copy compares with "before".
    QGuiApplication::clipboard()->setText(qs("before"));
    fillItems();
}

// Runs after a failed test function too, so a failure does not leave its window open for the next
// test.
void ResultsTableMenuTest::cleanup() {
    delete m_window;
    m_window = nullptr;
}

void ResultsTableMenuTest::ctrlCCopiesTheSelectedRow() {
    // The two rows whose titles need quoting: row 1 for its tab, row 2 for its quotation marks.
    for (const int row : {1, 2}) {
        leftClickRow(row);
        QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard(), pastedRow(row));
    }
    // The list itself is untouched.
    QCOMPARE(view()->model()->rowCount(), static_cast<int>(std::size(kItems)));
    QCOMPARE(view()->model()->index(2, 0).data().toString(), qs("3"));
}

void ResultsTableMenuTest::ctrlCWithoutSelectionKeepsTheClipboard() {
    // Focus without a click lets the key reach the list while no row is selected.
    view()->setFocus();
    QVERIFY(menu().selectedRows().empty());
    QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard(), qs("before"));
}

void ResultsTableMenuTest::menuOnARow_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("copied"); // the clipboard afterwards
    QTest::addColumn<QString>("opened"); // the address handed to the browser, empty for none

    QTest::newRow("copy link") << 0 << qs("copyLinkAction") << qs(kItems[0].link) << QString();
    // Copying takes the cell as it is; only opening asks for a web address.
    QTest::newRow("copy link of a non-web link") << 2 << qs("copyLinkAction") << qs(kItems[2].link) << QString();
    QTest::newRow("copy title with a tab") << 1 << qs("copyTitleAction") << qs(kItems[1].title) << QString();
    QTest::newRow("copy title with quotes") << 2 << qs("copyTitleAction") << qs(kItems[2].title) << QString();
    QTest::newRow("copy row") << 2 << qs("copyRowsAction") << pastedRow(2) << QString();
    QTest::newRow("open link") << 0 << qs("openLinkAction") << qs("before") << qs("http://item.example/?id=1");
    // A link that begins with // has no scheme of its own and is opened as https.
    QTest::newRow("open scheme-less link")
        << 1 << qs("openLinkAction") << qs("before") << qs("https://item.example/item.htm?id=2&来源=高佣");
}

void ResultsTableMenuTest::menuOnARow() {
    QFETCH(int, row);
    QFETCH(QString, action);
    QFETCH(QString, copied);
    QFETCH(QString, opened);

    clickInNextMenu(action);
    rightClickAt(rowPoint(row));

    QCOMPARE(m_menuShown, 1);
    QCOMPARE(m_offered,
             (QStringList{qs("copyLinkAction"), qs("copyTitleAction"), qs("copyRowsAction"), qs("copyPostsAction"),
                          qs("openLinkAction"), qs("exportTableAction"), qs("exportPostsAction")}));
    QCOMPARE(menu().selectedRows(), std::vector<int>{row});
    QCOMPARE(clipboard(), copied);
    if (opened.isEmpty()) {
        QVERIFY(m_opened.empty());
    } else {
        QCOMPARE(m_opened.size(), std::size_t(1));
        QCOMPARE(m_opened[0], QUrl(opened));
    }
    QCOMPARE(m_window->window.statusText(0), qs("程序初始化完成"));
}

void ResultsTableMenuTest::menuBelowTheRows() {
    const QPoint below(40, view()->viewport()->height() - 4);
    QVERIFY(!view()->indexAt(below).isValid());

    // Nothing under the pointer, nothing selected: only the exports are offered.
    clickInNextMenu(qs("copyLinkAction"));
    rightClickAt(below);
    QCOMPARE(m_menuShown, 1);
    QCOMPARE(m_offered, (QStringList{qs("exportTableAction"), qs("exportPostsAction")}));
    QCOMPARE(clipboard(), qs("before"));

    // A row selected before and the menu key pressed: its copy is offered, the row actions
    // (nothing is under the pointer) are not.
    leftClickRow(3);
    clickInNextMenu(qs("copyRowsAction"));
    menuKeyAt(below);
    QCOMPARE(m_offered, (QStringList{qs("copyRowsAction"), qs("copyPostsAction"), qs("exportTableAction"),
                                     qs("exportPostsAction")}));
    QCOMPARE(clipboard(), pastedRow(3));
    QVERIFY(m_opened.empty());
}

void ResultsTableMenuTest::doubleClick_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("browserStarts");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("status");

    const QString unchanged = qs("程序初始化完成");
    const QString failed = qs("打开链接失败！");
    QTest::newRow("web link") << 0 << true << qs("http://item.example/?id=1") << unchanged;
    // The address does reach the opener here; the failure text comes from its answer, false.
    QTest::newRow("browser fails") << 0 << false << qs("http://item.example/?id=1") << failed;
    // The opener would answer true, yet it is not called: a link that is no web address fails
    // before that.
    QTest::newRow("file link refused") << 2 << true << QString() << failed;
    QTest::newRow("empty link") << 3 << true << QString() << failed;
}

void ResultsTableMenuTest::doubleClick() {
    QFETCH(int, row);
    QFETCH(bool, browserStarts);
    QFETCH(QString, opened);
    QFETCH(QString, status);
    // Set before the double-click, which calls the opener; init() puts it back to true for the
    // next row.
    m_openerAnswer = browserStarts;

    QTest::mouseDClick(windowHandle(), Qt::LeftButton, {}, inWindow(rowPoint(row)));

    if (opened.isEmpty()) {
        QVERIFY(m_opened.empty());
    } else {
        QCOMPARE(m_opened.size(), std::size_t(1));
        QCOMPARE(m_opened[0], QUrl(opened));
    }
    QCOMPARE(m_window->window.statusText(0), status);
    QCOMPARE(clipboard(), qs("before"));
}

void ResultsTableMenuTest::webLink_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("link"); // empty: not a web address

    QTest::newRow("http") << qs("http://item.example/item.htm?id=7") << qs("http://item.example/item.htm?id=7");
    // QUrl lowers the case of scheme and host, so the two spellings compare equal.
    QTest::newRow("https upper case") << qs("HTTPS://Item.Example/x") << qs("https://item.example/x");
    QTest::newRow("surrounding spaces") << qs("  http://item.example/a  ") << qs("http://item.example/a");
    QTest::newRow("scheme-less") << qs("//item.example/a?b=c") << qs("https://item.example/a?b=c");
    QTest::newRow("Chinese query") << qs("http://item.example/?q=男装") << qs("http://item.example/?q=男装");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("file") << qs("file:///etc/passwd") << QString();
    QTest::newRow("script") << qs("javascript:alert(1)") << QString();
    // The scheme alone is not enough: three slashes leave the host empty.
    QTest::newRow("no host") << qs("http:///item") << QString();
    QTest::newRow("no scheme") << qs("item.example/a") << QString();
    QTest::newRow("program") << qs("/usr/bin/xterm") << QString();
}

void ResultsTableMenuTest::webLink() {
    QFETCH(QString, cell);
    QFETCH(QString, link);
    const std::optional<QUrl> answer = qtwindow::ResultsTableMenu::webLink(cell);
    QCOMPARE(answer.has_value(), !link.isEmpty());
    if (answer)
        QCOMPARE(*answer, QUrl(link));
}

void ResultsTableMenuTest::rowsForASpreadsheet() {
    // Several rows, in the order asked for, skipping rows that are not there; a cell holding a
    // line break is quoted as a spreadsheet expects.
    results::RowStore rows;
    rows.appendFilledRow({"1", gbk("两行\r\n标题"), "", "", "", "", "", "", "", "http://a.example/"});
    rows.appendFilledRow({"2", gbk("夹克"), "3", "4", "5", "6", "7", "8", "9%", "http://b.example/"});
    QCOMPARE(qtwindow::ResultsTableMenu::tabSeparatedRows(rows, {0, 1, 5}),
             qs("1\t\"两行\r\n标题\"\t\t\t\t\t\t\t\thttp://a.example/\n"
                "2\t夹克\t3\t4\t5\t6\t7\t8\t9%\thttp://b.example/\n"));
    QCOMPARE(qtwindow::ResultsTableMenu::tabSeparatedRows(rows, {}), QString());
}

void ResultsTableMenuTest::exportTableThroughTheDialog() {
    const fs::path programDirectory = m_window->dir.path();
    const fs::path exports = programDirectory / "表格";
    fs::create_directory(exports);

    struct Opening {
        QString name;
        QString folder;
        QString proposed;
        QString fileType;
    };
    std::vector<Opening> openings;
    QString typedName = qs("收集");
    menu().setSaveDialogDriver([&](QFileDialog& dialog) {
        auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* typeCombo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        openings.push_back({dialog.objectName(), QDir::cleanPath(dialog.directory().absolutePath()),
                            nameEdit ? nameEdit->text() : QString(), typeCombo ? typeCombo->currentText() : QString()});
        if (typedName.isEmpty() || !nameEdit)
            return static_cast<int>(QDialog::Rejected);
        dialog.setDirectory(qtwindow::fromPath(exports));
        dialog.open();
        nameEdit->selectAll();
        QTest::keyClick(nameEdit, Qt::Key_Delete);
        typeInto(nameEdit, typedName);
        QTest::keyClick(nameEdit, Qt::Key_Return); // the dialog's Save button
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    });

    // A right click anywhere offers the export; typed without an extension, the name gets ".csv".
    clickInNextMenu(qs("exportTableAction"));
    rightClickAt(rowPoint(0));
    const fs::path written = exports / "收集.csv";
    // The file the core writes for the same rows: the CSV's own rules are listtools' tests'.
    testsupport::TempDir referenceDir;
    const std::string expected = testsupport::listItemsTableFile(referenceDir.path());
    QVERIFY(!expected.empty());
    QCOMPARE(os::readWholeFile(written).value_or("<missing>"), expected);
    QCOMPARE(m_window->window.statusText(0), qs("导出表格成功！")); // success is said
    QVERIFY(!fs::exists(programDirectory / "Tarnel导出网址.txt"));

    // The next export starts from the path chosen; cancelled, it leaves the file as it was.
    typedName.clear();
    clickInNextMenu(qs("exportTableAction"));
    rightClickAt(rowPoint(0));
    QCOMPARE(openings.size(), std::size_t(2));
    QCOMPARE(openings[0].name, qs("tableExportDialog"));
    QCOMPARE(openings[0].folder, QDir::cleanPath(qtwindow::fromPath(programDirectory)));
    QCOMPARE(openings[0].proposed, qs("Tarnel导出表格"));
    QCOMPARE(openings[0].fileType, qs("CSV 表格（*.csv）"));
    QCOMPARE(openings[1].folder, QDir::cleanPath(qtwindow::fromPath(exports)));
    QCOMPARE(openings[1].proposed, qs("收集.csv"));
    QCOMPARE(os::readWholeFile(written).value_or("<missing>"), expected);

    // The link export keeps its own dialog and proposal.
    QString linkProposal;
    m_window->window.setSaveDialogDriver([&](QFileDialog& dialog) {
        auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        linkProposal = nameEdit ? nameEdit->text() : QString();
        return static_cast<int>(QDialog::Rejected);
    });
    QTest::mouseClick(m_window->window.findChild<QPushButton*>(qs("按钮_高佣导出网址")), Qt::LeftButton);
    QCOMPARE(linkProposal, qs("Tarnel导出网址"));
}

void ResultsTableMenuTest::exportTableToAVanishedFolder() {
    const fs::path folder = m_window->dir.path() / "gone";
    fs::create_directory(folder);
    // The user confirms a name; the folder disappears before the file is written.
    menu().setSaveDialogDriver([&](QFileDialog& dialog) {
        dialog.setDirectory(qtwindow::fromPath(folder));
        dialog.open();
        auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!nameEdit)
            return static_cast<int>(QDialog::Rejected);
        nameEdit->selectAll();
        typeInto(nameEdit, qs("table.csv"));
        QTest::keyClick(nameEdit, Qt::Key_Return);
        fs::remove_all(folder);
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    });
    menu().exportTable();

    QCOMPARE(m_window->window.statusText(0), qs("导出表格失败！"));
    QVERIFY(!fs::exists(folder));
    QCOMPARE(view()->model()->rowCount(), static_cast<int>(std::size(kItems)));
}

void ResultsTableMenuTest::copyAndExportPosts() {
    const fs::path programDirectory = m_window->dir.path();
    fs::create_directories(programDirectory / "data");
    QVERIFY(os::writeWholeFile(programDirectory / "data" / "templates.toml",
                               "[templates.\"短\"]\ntext = \"{序号}|{标题}|{链接}\"\ndefault = true\n"));
    // The row under the right click is selected and copied as a post through the default template.
    clickInNextMenu(qs("copyPostsAction"));
    rightClickAt(rowPoint(2));
    QCOMPARE(clipboard(), qs("1|Say \"hi\", 夹克|file:///etc/passwd\n"));

    // 导出文案… with the GBK type picked in the dialog writes the selection in GBK.
    const fs::path exports = programDirectory / "文案";
    fs::create_directory(exports);
    QString proposed;
    menu().setSaveDialogDriver([&](QFileDialog& dialog) {
        auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* typeCombo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (!nameEdit || !typeCombo)
            return static_cast<int>(QDialog::Rejected);
        proposed = nameEdit->text();
        dialog.setDirectory(qtwindow::fromPath(exports));
        dialog.open();
        typeCombo->setFocus();
        QTest::keyClick(typeCombo, Qt::Key_Down); // the second type: GBK
        nameEdit->selectAll();
        QTest::keyClick(nameEdit, Qt::Key_Delete);
        typeInto(nameEdit, qs("群"));
        QTest::keyClick(nameEdit, Qt::Key_Return);
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    });
    clickInNextMenu(qs("exportPostsAction"));
    rightClickAt(rowPoint(0));
    QCOMPARE(proposed, qs("Tarnel导出文案"));
    QCOMPARE(os::readWholeFile(exports / "群.txt").value_or("<missing>"), gbk("1|夹克A|http://item.example/?id=1\n"));
    QCOMPARE(m_window->window.statusText(0), qs("导出文案成功！"));
}

// Supplies main() with a QApplication and runs the private slots. The .moc include is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ResultsTableMenuTest)
#include "ResultsTableMenuTest.moc"

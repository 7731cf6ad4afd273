// The list filters and the link export driven through the real window: bounds typed into its
// boxes, its buttons clicked, the list read back from its view, the links file written through
// its save dialog.
#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "WindowFixture.h"
#include "window-qt/CoreText.h"
#include "os/WholeFile.h"
#include "support/FilterItems.h"

using apptest::gbk;
using apptest::qs;

namespace {

namespace fs = std::filesystem;

using Item = testsupport::FilterItem;
const auto& kItems = testsupport::kFilterItems;

// A single button click, as the user makes it.
void click(apptest::TestWindow& t, const char* name) {
    // Looked up by object name. QVERIFY2 returns from this helper only, after recording the
    // failure under the button's name.
    QPushButton* button = t.window.findChild<QPushButton*>(qs(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types text into a widget as the user does: ASCII as key presses, anything else (Chinese,
// full-width digits) as an input method commits it.
void typeInto(QWidget* widget, const QString& text) {
    // The loop goes by UTF-16 unit, so "100元" becomes three key presses and one commit. A
    // character outside the Basic Multilingual Plane would be split into two commits; the texts
    // typed here have none.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(widget, ch.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

// Replaces a box's content by typing.
void type(apptest::TestWindow& t, const char* box, const QString& text) {
    QLineEdit* edit = t.window.findChild<QLineEdit*>(qs(box));
    QVERIFY2(edit, box);
    // Selecting first lets a single Delete clear the box whatever it held; on an empty box both
    // steps do nothing.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeInto(edit, text);
    // Proves that the box took every character, so a validator or length limit cannot quietly turn
    // the test into one with other bounds.
    QCOMPARE(edit->text(), text);
}

QString fromPath(const fs::path& path) {
    return QDir::cleanPath(qtwindow::fromPath(path));
}

} // namespace

class FiltersExportWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and, for a data-driven one, before every data
    // row, so a filter never sees a list already filtered by an earlier row.
    void init();
    void cleanup();
    void filter_data();
    void filter();
    void bothFiltersInTurn();
    void exportThroughTheDialog();
    void cancelledExportWritesNothing();

private:
    // Fills the list through the window's port the way a result page does: rows appended and
    // the column snapshot refreshed in one step.
    void fillItems() {
        const bool ran = m_window->window.port().withList([&](results::ResultsList& list) {
            for (const Item& item : kItems)
                list.appendFilledRow(testsupport::filterItemRow(item, list.rowCount() + 1));
            m_window->state.snapshot.refresh(list);
        });
        QVERIFY(ran);
    }

    QAbstractItemModel* shownList() {
        auto* view = m_window->window.findChild<QTableView*>(qs("超级列表框_高佣采集宝贝"));
        return view ? view->model() : nullptr;
    }

    // Reads the display text through the view's own model, so a check covers what the table
    // presents and not just what the list stores.
    QString shownCell(int row, int column) {
        QAbstractItemModel* model = shownList();
        return model->data(model->index(row, column)).toString();
    }

    // Owned by this class: created in init() and deleted in cleanup(), so it is valid only while a
    // test runs.
    apptest::TestWindow* m_window = nullptr;
};

void FiltersExportWindowTest::init() {
    m_window = new apptest::TestWindow;
    m_window->window.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window->window));
}

void FiltersExportWindowTest::cleanup() {
    delete m_window;
    m_window = nullptr;
}

// Column names and types must match the QFETCH lines in filter(). The rows pin down that both
// bounds are exclusive and that a cell counts by its leading number, an empty one as 0. For
// commission 10 to 20, the cells 10 and 20 are dropped while 10.5, 19.99 and "15元" stay, which
// gives items 1, 2 and 4.
void FiltersExportWindowTest::filter_data() {
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("lowerBox");
    QTest::addColumn<QByteArray>("upperBox");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QList<int>>("kept"); // indices into kItems
    QTest::addColumn<QString>("done");

    const QByteArray commission = "按钮_高佣金过滤";
    const QByteArray expenditure = "按钮_高佣支出过滤";
    const QString commissionDone = qs("佣金过滤完成！");
    const QString expenditureDone = qs("支出过滤完成！");
    QTest::newRow("commission 10 to 20") << commission << QByteArray("编辑框_高佣金过滤1")
                                         << QByteArray("编辑框_高佣金过滤2") << qs("10") << qs("20")
                                         << QList<int>{1, 2, 4} << commissionDone;
    // These digits lie outside ASCII, so they arrive as input-method commits, and the filter must
    // read them as 10 and 20.
    QTest::newRow("commission, full-width digits")
        << commission << QByteArray("编辑框_高佣金过滤1") << QByteArray("编辑框_高佣金过滤2") << qs("１０")
        << qs("２０") << QList<int>{1, 2, 4} << commissionDone;
    // Empty bounds count as 0 and 0. No value is both above and below 0, so even the item with the
    // empty commission goes.
    QTest::newRow("commission, empty bounds")
        << commission << QByteArray("编辑框_高佣金过滤1") << QByteArray("编辑框_高佣金过滤2") << QString() << QString()
        << QList<int>{} << commissionDone;
    // The empty commission counts as 0, which lies between -1 and 1; the smallest other commission
    // is 10, so only item 5 stays.
    QTest::newRow("commission, empty cell kept by a negative lower bound")
        << commission << QByteArray("编辑框_高佣金过滤1") << QByteArray("编辑框_高佣金过滤2") << qs("-1") << qs("1")
        << QList<int>{5} << commissionDone;
    // 150, 199.5 and 120 lie inside. Item 2 has exactly 100 and is dropped, and the empty cell
    // counts as 0, below the range.
    QTest::newRow("expenditure 100 to 200")
        << expenditure << QByteArray("编辑框_高佣金过滤3") << QByteArray("编辑框_高佣金过滤4") << qs("100") << qs("200")
        << QList<int>{0, 3, 5} << expenditureDone;
    QTest::newRow("expenditure, bounds with a unit")
        << expenditure << QByteArray("编辑框_高佣金过滤3") << QByteArray("编辑框_高佣金过滤4") << qs("100元")
        << qs("200元") << QList<int>{0, 3, 5} << expenditureDone;
    // Reversed bounds are not swapped: nothing is above 200 and below 100 at once, so the list
    // ends up empty.
    QTest::newRow("expenditure, lower above upper")
        << expenditure << QByteArray("编辑框_高佣金过滤3") << QByteArray("编辑框_高佣金过滤4") << qs("200") << qs("100")
        << QList<int>{} << expenditureDone;
}

void FiltersExportWindowTest::filter() {
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, lowerBox);
    QFETCH(QByteArray, upperBox);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(QList<int>, kept);
    QFETCH(QString, done);
    fillItems();
    type(*m_window, lowerBox.constData(), lower);
    type(*m_window, upperBox.constData(), upper);
    click(*m_window, button.constData());

    // Checked before the cells, because QCOMPARE leaves the test on a mismatch and the loop then
    // never asks for a row that is not there.
    QCOMPARE(shownList()->rowCount(), kept.size());
    for (int row = 0; row < kept.size(); ++row) {
        const Item& item = kItems[kept[row]];
        // The surviving rows must be renumbered from 1 without gaps, while keeping their original
        // order.
        QCOMPARE(shownCell(row, 0), QString::number(row + 1));
        QCOMPARE(shownCell(row, 1), qs(item.title));
        QCOMPARE(shownCell(row, 4), qs(item.expenditure));
        QCOMPARE(shownCell(row, 7), qs(item.commission));
        QCOMPARE(shownCell(row, 9), qs(item.link));
    }
    // The snapshot must shrink along with the list. Its rows count from 1, unlike the model's,
    // hence the row + 1 in the loop below.
    QCOMPARE(m_window->state.snapshot.size(), static_cast<int>(kept.size()));
    for (int row = 0; row < kept.size(); ++row)
        QCOMPARE(m_window->state.snapshot.entry(9, row + 1), gbk(kItems[kept[row]].link));
    QCOMPARE(m_window->window.statusText(0), done);
    QCOMPARE(m_window->window.statusText(1), qs("过滤后还有：") + QString::number(kept.size()) + qs("件宝贝！"));
}

void FiltersExportWindowTest::bothFiltersInTurn() {
    fillItems();
    // All four boxes are filled before the first click, so each button also has to pick its own
    // pair: the commission filter must ignore the -1 and 100.
    type(*m_window, "编辑框_高佣金过滤1", qs("10"));
    type(*m_window, "编辑框_高佣金过滤2", qs("20"));
    type(*m_window, "编辑框_高佣金过滤3", qs("-1"));
    type(*m_window, "编辑框_高佣金过滤4", qs("100"));

    click(*m_window, "按钮_高佣金过滤");
    click(*m_window, "按钮_高佣支出过滤");

    // Commission leaves B, C and E; of those, expenditure below 100 leaves B (50) and E (empty).
    QCOMPARE(shownList()->rowCount(), 2);
    QCOMPARE(shownCell(0, 0), qs("1"));
    QCOMPARE(shownCell(0, 1), qs("夹克B"));
    QCOMPARE(shownCell(1, 0), qs("2"));
    QCOMPARE(shownCell(1, 1), qs("夹克E"));
    QCOMPARE(m_window->window.statusText(0), qs("支出过滤完成！"));
    QCOMPARE(m_window->window.statusText(1), qs("过滤后还有：2件宝贝！"));

    // Once more with the same bounds: nothing changes.
    click(*m_window, "按钮_高佣支出过滤");
    // B's 50 and E's empty cell, read as 0, still lie between -1 and 100, so a repeated filter
    // drops nothing more.
    QCOMPARE(shownList()->rowCount(), 2);
    QCOMPARE(shownCell(1, 1), qs("夹克E"));
    QCOMPARE(m_window->state.snapshot.size(), 2);
}

void FiltersExportWindowTest::exportThroughTheDialog() {
    fillItems();
    type(*m_window, "编辑框_高佣金过滤1", qs("10"));
    type(*m_window, "编辑框_高佣金过滤2", qs("20"));
    click(*m_window, "按钮_高佣金过滤");

    const fs::path programDirectory = m_window->dir.path();
    const fs::path exports = programDirectory / "导出";
    fs::create_directory(exports);

    struct Opening {
        QString folder;
        QString proposedName; // as the name box shows it
        QString proposedPath; // as the dialog would answer it
    };
    std::vector<Opening> openings;
    QString typedName;
    bool typedOk = false;
    m_window->window.setSaveDialogDriver([&](QFileDialog& dialog) {
        auto* shownName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        openings.push_back({QDir::cleanPath(dialog.directory().absolutePath()),
                            shownName ? shownName->text() : QString(),
                            QDir::cleanPath(dialog.selectedFiles().value(0))});
        if (typedName.isEmpty())
            return static_cast<int>(QDialog::Rejected);
        // The user goes to the exports folder, types a name and presses the dialog's save button.
        dialog.setDirectory(qtwindow::fromPath(exports));
        dialog.open();
        auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!nameEdit || !buttons)
            return static_cast<int>(QDialog::Rejected);
        nameEdit->selectAll();
        QTest::keyClick(nameEdit, Qt::Key_Delete);
        typeInto(nameEdit, typedName);
        QPushButton* save = nullptr;
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                save = qobject_cast<QPushButton*>(button);
        typedOk = save && save->isEnabled() && nameEdit->text() == typedName;
        if (save)
            QTest::mouseClick(save, Qt::LeftButton);
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    });

    typedName = qs("网址");
    click(*m_window, "按钮_高佣导出网址");
    QVERIFY(typedOk);

    // Typed without an extension: the dialog's default suffix adds ".txt".
    const fs::path written = exports / "网址.txt";
    const std::string expected = gbk("http://item.example/?id=2&来源=高佣\r\n"
                                     "http://item.example/?id=3\r\n"
                                     "http://item.example/?id=5\r\n");
    QCOMPARE(os::readWholeFile(written).value_or("<missing>"), expected);
    QCOMPARE(m_window->window.statusText(0), qs("佣金过滤完成！")); // a successful export says nothing

    // The second export starts from the path chosen the first time; cancelling it keeps the file.
    typedName.clear();
    click(*m_window, "按钮_高佣导出网址");
    QCOMPARE(openings.size(), std::size_t(2));
    QCOMPARE(openings[0].folder, fromPath(programDirectory));
    QCOMPARE(openings[0].proposedName, qs("Tarnel导出网址"));
    QCOMPARE(openings[1].proposedPath, fromPath(written));
    QCOMPARE(openings[1].folder, fromPath(exports));
    QCOMPARE(os::readWholeFile(written).value_or("<missing>"), expected);
}

void FiltersExportWindowTest::cancelledExportWritesNothing() {
    fillItems();
    const fs::path programDirectory = m_window->dir.path();
    std::vector<fs::path> before;
    // Only paths are collected, so the comparison detects files or folders that appear or
    // disappear, not changed contents.
    for (const auto& entry : fs::recursive_directory_iterator(programDirectory))
        before.push_back(entry.path());
    const QString part0 = m_window->window.statusText(0);
    const QString part1 = m_window->window.statusText(1);
    int openings = 0;
    m_window->window.setSaveDialogDriver([&](QFileDialog& dialog) {
        // Counted so that a button that never opens the dialog fails the test; otherwise the
        // unchanged directory would pass for a proper cancel.
        ++openings;
        dialog.open();
        dialog.reject();
        return dialog.result();
    });

    click(*m_window, "按钮_高佣导出网址");

    QCOMPARE(openings, 1);
    std::vector<fs::path> after;
    for (const auto& entry : fs::recursive_directory_iterator(programDirectory))
        after.push_back(entry.path());
    QCOMPARE(after, before);
    QCOMPARE(m_window->window.statusText(0), part0);
    QCOMPARE(m_window->window.statusText(1), part1);
    QCOMPARE(shownList()->rowCount(), static_cast<int>(std::size(kItems)));
}

QTEST_MAIN(FiltersExportWindowTest)
#include "FiltersExportWindowTest.moc"

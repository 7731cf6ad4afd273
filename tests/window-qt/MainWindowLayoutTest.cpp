// The window as laid out at creation: every control's kind, parent, place, caption or
// content and alignment, the window's own frame with its menu bar, the results list and the
// status bar. Places of controls are measured in the client area below the menu bar.
#include <climits>

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QScreen>
#include <QtTest>

#include "WindowFixture.h"
#include "window-qt/ResultsModel.h"
#include "os/Version.h"
#include "window-core/AboutModel.h"

using apptest::qs;

namespace {

enum class Kind { GroupBox, Label, LineEdit, TextBox, Button, ComboBox, List, StatusBar };

struct Control {
    const char* name;
    const char* parent; // "" for the client area below the menu bar
    Kind kind;
    QRect place;
    const char* text; // caption or initial content; nullptr where the kind has none
    Qt::Alignment horizontal;
};

// Places are relative to the parent: the group boxes for what they hold, else the client area.
const Control kControls[] = {
    {"分组框_过滤1", "", Kind::GroupBox, {8, 8, 272, 80}, "过滤设置", {}},
    {"编辑框_高佣金过滤1", "分组框_过滤1", Kind::LineEdit, {8, 16, 72, 24}, "", Qt::AlignLeft},
    {"标签7", "分组框_过滤1", Kind::Label, {88, 16, 16, 24}, "--", Qt::AlignLeft},
    {"编辑框_高佣金过滤2", "分组框_过滤1", Kind::LineEdit, {112, 16, 72, 24}, "", Qt::AlignLeft},
    {"按钮_高佣金过滤", "分组框_过滤1", Kind::Button, {192, 16, 72, 24}, "佣金过滤", {}},
    {"编辑框_高佣金过滤3", "分组框_过滤1", Kind::LineEdit, {8, 48, 72, 24}, "", Qt::AlignLeft},
    {"标签1", "分组框_过滤1", Kind::Label, {88, 48, 16, 24}, "--", Qt::AlignLeft},
    {"编辑框_高佣金过滤4", "分组框_过滤1", Kind::LineEdit, {112, 48, 72, 24}, "", Qt::AlignLeft},
    {"按钮_高佣支出过滤", "分组框_过滤1", Kind::Button, {192, 48, 72, 24}, "支出过滤", {}},

    {"分组框5", "", Kind::GroupBox, {8, 96, 272, 176}, "采集设置", {}},
    {"标签21", "分组框5", Kind::Label, {8, 16, 48, 24}, "佣金比例", Qt::AlignRight},
    {"编辑框_佣金比例低", "分组框5", Kind::LineEdit, {64, 16, 64, 24}, "50", Qt::AlignLeft},
    {"标签20", "分组框5", Kind::Label, {136, 16, 24, 24}, "% --", Qt::AlignHCenter},
    {"编辑框_佣金比例高", "分组框5", Kind::LineEdit, {176, 16, 64, 24}, "100", Qt::AlignLeft},
    {"标签19", "分组框5", Kind::Label, {248, 16, 8, 24}, "%", Qt::AlignHCenter},
    {"标签18", "分组框5", Kind::Label, {8, 48, 48, 24}, "月销量", Qt::AlignRight},
    {"编辑框_月销量", "分组框5", Kind::LineEdit, {64, 48, 64, 24}, "5", Qt::AlignLeft},
    {"标签14", "分组框5", Kind::Label, {144, 48, 24, 24}, "页数", Qt::AlignLeft},
    {"编辑框_高佣页数", "分组框5", Kind::LineEdit, {176, 48, 80, 24}, "10", Qt::AlignLeft},
    {"标签10", "分组框5", Kind::Label, {8, 80, 120, 24}, "采集活动剩余天数大于", Qt::AlignRight},
    {"编辑框_高佣金过滤5", "分组框5", Kind::LineEdit, {136, 80, 64, 24}, "7", Qt::AlignLeft},
    {"标签13", "分组框5", Kind::Label, {208, 80, 48, 24}, "天的宝贝", Qt::AlignRight},
    {"标签17", "分组框5", Kind::Label, {8, 112, 48, 24}, "价格范围", Qt::AlignRight},
    {"编辑框_高佣价格小", "分组框5", Kind::LineEdit, {64, 112, 72, 24}, "20", Qt::AlignLeft},
    {"标签16", "分组框5", Kind::Label, {144, 112, 16, 24}, "--", Qt::AlignLeft},
    {"编辑框_高佣价格大", "分组框5", Kind::LineEdit, {168, 112, 88, 24}, "999", Qt::AlignLeft},
    {"标签12", "分组框5", Kind::Label, {8, 144, 48, 24}, "采集范围", Qt::AlignRight},
    {"组合框1", "分组框5", Kind::ComboBox, {64, 144, 192, 20}, "所有宝贝", {}},

    {"分组框7", "", Kind::GroupBox, {8, 280, 272, 144}, "过滤关键词", {}},
    {"编辑框_高佣过滤关键词", "分组框7", Kind::TextBox, {8, 16, 248, 88}, "【重要】请点击下方【在线获取】按钮！", {}},
    {"按钮_高佣关键词过滤", "分组框7", Kind::Button, {40, 112, 72, 24}, "关键词过滤", {}},
    {"按钮_高佣在线获取", "分组框7", Kind::Button, {144, 112, 72, 24}, "在线获取", {}},

    {"分组框6", "", Kind::GroupBox, {8, 432, 272, 144}, "采集关键词", {}},
    {"编辑框_高佣关键词", "分组框6", Kind::TextBox, {8, 16, 248, 112}, "男装", {}},

    {"超级列表框_高佣采集宝贝", "", Kind::List, {288, 16, 952, 600}, nullptr, {}},
    {"按钮_高佣开始采集", "", Kind::Button, {40, 592, 72, 24}, "开始采集", {}},
    {"按钮_高佣导出网址", "", Kind::Button, {152, 592, 72, 24}, "导出网址", {}},
    {"状态条1", "", Kind::StatusBar, {0, 616, 1246, 22}, nullptr, {}},
};

QString shownText(QWidget* widget, Kind kind) {
    switch (kind) {
    case Kind::GroupBox:
        return qobject_cast<QGroupBox*>(widget)->title();
    case Kind::Label:
        return qobject_cast<QLabel*>(widget)->text();
    case Kind::LineEdit:
        return qobject_cast<QLineEdit*>(widget)->text();
    case Kind::TextBox:
        return qobject_cast<QPlainTextEdit*>(widget)->toPlainText();
    case Kind::Button:
        return qobject_cast<QPushButton*>(widget)->text();
    case Kind::ComboBox:
        return qobject_cast<QComboBox*>(widget)->currentText();
    default:
        return {};
    }
}

bool isKind(QWidget* widget, Kind kind) {
    switch (kind) {
    case Kind::GroupBox:
        return qobject_cast<QGroupBox*>(widget);
    case Kind::Label:
        return qobject_cast<QLabel*>(widget);
    case Kind::LineEdit:
        return qobject_cast<QLineEdit*>(widget);
    case Kind::TextBox:
        return qobject_cast<QPlainTextEdit*>(widget);
    case Kind::Button:
        return qobject_cast<QPushButton*>(widget);
    case Kind::ComboBox:
        return qobject_cast<QComboBox*>(widget);
    case Kind::List:
        return qobject_cast<QTableView*>(widget) && !qobject_cast<QTableWidget*>(widget);
    case Kind::StatusBar:
        return widget->findChildren<QLabel*>().size() == 3;
    }
    return false;
}

} // namespace

class MainWindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_window = new apptest::TestWindow; }
    void cleanup() { delete m_window; }

    void controls_data();
    void controls();
    void noOtherControls();
    void windowFrame();
    void menuBarAboveClientArea();
    void aboutShowsTheVersion();
    void lineEditsTakeAnyText();
    void multiLineBoxes();
    void noDefaultButton();
    void shopTypeCombo();
    void shopTypeSelectionThroughPort();
    void resultsList();
    void resultsListScrollsSideways();
    void statusBarParts();
    void saveDialogExistsHidden();

private:
    app::MainWindow& window() { return m_window->window; }
    template <class T> T* control(const char* name) { return window().findChild<T*>(qs(name)); }

    apptest::TestWindow* m_window = nullptr;
};

void MainWindowLayoutTest::controls_data() {
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(std::size(kControls)); ++row)
        QTest::newRow(kControls[row].name) << row;
}

void MainWindowLayoutTest::controls() {
    QFETCH(int, row);
    const Control& expected = kControls[row];
    QWidget* widget = control<QWidget>(expected.name);
    QVERIFY2(widget, expected.name);
    QVERIFY(isKind(widget, expected.kind));
    QWidget* parent = widget->parentWidget();
    QVERIFY(parent);
    if (*expected.parent)
        QCOMPARE(parent->objectName(), qs(expected.parent));
    else
        QCOMPARE(parent, window().clientArea());
    QCOMPARE(widget->geometry(), expected.place);
    if (expected.text)
        QCOMPARE(shownText(widget, expected.kind), qs(expected.text));
    if (expected.kind == Kind::Label) {
        auto* label = qobject_cast<QLabel*>(widget);
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, expected.horizontal);
        QCOMPARE(label->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
    }
    if (expected.kind == Kind::LineEdit)
        QCOMPARE(qobject_cast<QLineEdit*>(widget)->alignment() & Qt::AlignHorizontal_Mask, expected.horizontal);
    QVERIFY(widget->isEnabled());
    QVERIFY(widget->isVisibleTo(&window()));
}

void MainWindowLayoutTest::noOtherControls() {
    // Every named control of the layout, and nothing else carries a control name.
    QSet<QString> named;
    for (QWidget* widget : window().findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        for (const char* prefix : {"分组框", "编辑框", "标签", "按钮", "组合框", "超级列表框", "状态条", "通用对话框"})
            if (name.startsWith(qs(prefix)))
                named.insert(name);
    }
    QCOMPARE(named.size(), int(std::size(kControls)) + 1); // + the save dialog
}

void MainWindowLayoutTest::windowFrame() {
    QCOMPARE(window().windowTitle(), qs("欢迎使用Kestrava"));
    // The client area below the menu bar is 1246 x 638; the window grows by the bar alone.
    QWidget* client = window().clientArea();
    QVERIFY(client);
    QCOMPARE(client->parentWidget(), &window());
    QCOMPARE(client->size(), QSize(1246, 638));
    const int bar = window().menuBar()->height();
    QVERIFY(bar > 0);
    QCOMPARE(client->geometry(), QRect(0, bar, 1246, 638));
    QCOMPARE(window().size(), QSize(1246, 638 + bar));
    QCOMPARE(window().minimumSize(), QSize(1246, 638 + bar));
    QCOMPARE(window().maximumSize(), QSize(1246, 638 + bar));
    const Qt::WindowFlags flags = window().windowFlags();
    QVERIFY(window().isWindow());
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    // The blue is for the group box captions only.
    QVERIFY(window().styleSheet().contains(qs("QGroupBox::title { color: #0000FF; }")));
    QVERIFY(!window().styleSheet().contains(qs("QGroupBox {")));
}

void MainWindowLayoutTest::menuBarAboveClientArea() {
    QMenuBar* bar = window().menuBar();
    QVERIFY(bar);
    QCOMPARE(bar->parentWidget(), &window());
    QCOMPARE(bar->geometry(), QRect(0, 0, 1246, window().clientArea()->y()));
    QVERIFY(!bar->isNativeMenuBar());
    const QList<QAction*> actions = bar->actions();
    QVERIFY(!actions.isEmpty());
    QCOMPARE(actions.first()->text(), qs("设置…"));
    QVERIFY(actions.first()->isEnabled());
    // Shown, the bar and the client area do not overlap: every control lies below the bar.
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    for (const Control& c : kControls) {
        QWidget* widget = control<QWidget>(c.name);
        const QPoint topLeft = widget->mapTo(&window(), QPoint(0, 0));
        QVERIFY2(topLeft.y() >= bar->height(), c.name);
        QVERIFY2(topLeft.y() + widget->height() <= window().height(), c.name);
    }
}

void MainWindowLayoutTest::aboutShowsTheVersion() {
    QAction* about = nullptr;
    for (QAction* action : window().menuBar()->actions())
        if (action->text() == qs("关于"))
            about = action;
    QVERIFY(about);
    QCOMPARE(window().menuBar()->actions().last(), about);
    about->trigger();
    auto* box = window().findChild<QMessageBox*>(qs("aboutBox"));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), qs("关于 Kestrava"));
    // The model's lines (window-core's AboutModelTest), the address the window uses among them.
    const QStringList lines = box->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], qs("Kestrava ") + QString::fromLatin1(os::kVersion));
    QCOMPARE(lines[2], qs("平台地址：") + QString::fromStdString(window().currentSettings().platform.searchBase));
    // Qt's message box never grows past the screen's width less 480 (320 on the offscreen screen).
    QVERIFY(box->width() >=
            std::min(windowcore::kAboutMinimumWidth, box->screen()->availableGeometry().width() - 480));
    QVERIFY(box->width() > QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()) + 100);
    // The box does not hold the window up: its buttons still take clicks.
    QVERIFY(!box->isModal());
    box->close();
    QTRY_VERIFY(!window().findChild<QMessageBox*>(qs("aboutBox")));
}

void MainWindowLayoutTest::lineEditsTakeAnyText() {
    QVERIFY(window().findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly).isEmpty());
    const QList<QLineEdit*> edits = window().clientArea()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    QVERIFY(edits.isEmpty()); // every edit box sits in a group box
    int count = 0;
    for (const Control& c : kControls) {
        if (c.kind != Kind::LineEdit)
            continue;
        auto* edit = control<QLineEdit>(c.name);
        QCOMPARE(edit->maxLength(), INT_MAX);
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QVERIFY(!edit->validator());
        QVERIFY(edit->inputMask().isEmpty());
        QVERIFY(!edit->isReadOnly());
        ++count;
    }
    QCOMPARE(count, 13 - 2);
    // A text longer than QLineEdit's default limit of 32767 stays whole.
    auto* rateLow = control<QLineEdit>("编辑框_佣金比例低");
    const QString longText(40000, QLatin1Char('7'));
    rateLow->setText(longText);
    QCOMPARE(rateLow->text(), longText);
}

void MainWindowLayoutTest::multiLineBoxes() {
    auto* keywords = control<QPlainTextEdit>("编辑框_高佣过滤关键词");
    auto* search = control<QPlainTextEdit>("编辑框_高佣关键词");
    for (QPlainTextEdit* box : {keywords, search}) {
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!box->isReadOnly());
    }
    QCOMPARE(keywords->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(search->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Enter inserts a line break, which the core reads as CR LF.
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    search->setFocus();
    search->moveCursor(QTextCursor::End);
    QTest::keyClick(search, Qt::Key_Return);
    QTest::keyClicks(search, QStringLiteral("abc"));
    QCOMPARE(search->toPlainText(), qs("男装\nabc"));
    QCOMPARE(window().port().boxText(results::Box::SearchKeywords), apptest::gbk("男装\r\nabc"));
}

void MainWindowLayoutTest::noDefaultButton() {
    const QList<QPushButton*> buttons = window().findChildren<QPushButton*>();
    int own = 0;
    for (QPushButton* button : buttons) {
        if (!button->objectName().startsWith(qs("按钮_")))
            continue; // the save dialog's own buttons
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
        QVERIFY(!button->isCheckable());
        ++own;
    }
    QCOMPARE(own, 6);
}

void MainWindowLayoutTest::shopTypeCombo() {
    auto* combo = control<QComboBox>("组合框1");
    QVERIFY(!combo->isEditable());
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), qs("所有宝贝"));
    QCOMPARE(combo->itemText(1), qs("淘宝"));
    QCOMPARE(combo->itemText(2), qs("天猫"));
    QCOMPARE(combo->currentIndex(), 0);
}

void MainWindowLayoutTest::shopTypeSelectionThroughPort() {
    auto* combo = control<QComboBox>("组合框1");
    for (int index : {0, 1, 2}) {
        combo->setCurrentIndex(index);
        QCOMPARE(window().port().shopTypeSelection(), index);
    }
}

void MainWindowLayoutTest::resultsList() {
    auto* view = control<QTableView>("超级列表框_高佣采集宝贝");
    QVERIFY(qobject_cast<app::ResultsModel*>(view->model()));
    QCOMPARE(view->model()->rowCount(), 0);
    QCOMPARE(view->model()->columnCount(), 10);
    const char* captions[] = {"序号",     "商品标题", "月推广量", "月销量",   "月支出佣金",
                              "剩余天数", "单价",     "佣金",     "佣金比率", "链接"};
    const int widths[] = {40, 200, 70, 70, 90, 70, 60, 70, 70, 300};
    QHeaderView* header = view->horizontalHeader();
    for (int column = 0; column < 10; ++column) {
        QCOMPARE(view->model()->headerData(column, Qt::Horizontal).toString(), qs(captions[column]));
        QCOMPARE(header->sectionSize(column), widths[column]);
        QCOMPARE(view->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                     Qt::AlignHorizontal_Mask,
                 int(Qt::AlignLeft));
    }
    QCOMPARE(header->length(), 1040);
    QCOMPARE(header->defaultAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // A header click sorts the list itself (not a sorting view), and shows the indicator from then on.
    QVERIFY(header->sectionsClickable());
    QVERIFY(!header->isSortIndicatorShown());
    QVERIFY(!view->isSortingEnabled());
    QVERIFY(view->showGrid());
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!view->verticalHeader()->isVisible() && view->verticalHeader()->isHidden());
    QCOMPARE(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(view->font().pixelSize(), 14);
    QCOMPARE(view->font().weight(), QFont::Normal);
    QCOMPARE(view->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    QCOMPARE(view->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    QCOMPARE(view->frameShadow(), QFrame::Sunken);

    // Cells are shown as text, left-aligned, and cannot be edited.
    window().port().withList([](results::ResultsList& list) {
        const int row = list.appendRow();
        list.setCellText(row, 1, apptest::gbk("连衣裙"));
    });
    const QModelIndex cell = view->model()->index(0, 1);
    QCOMPARE(cell.data().toString(), qs("连衣裙"));
    QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));
    QVERIFY(!(view->model()->flags(cell) & Qt::ItemIsEditable));
    QVERIFY(view->model()->flags(cell) & Qt::ItemIsSelectable);

    // A click on the header changes nothing about the order.
    window().port().withList([](results::ResultsList& list) { list.setCellText(list.appendRow(), 1, "a"); });
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 20, 5));
    QCOMPARE(view->model()->index(0, 1).data().toString(), qs("连衣裙"));
    QCOMPARE(view->model()->index(1, 1).data().toString(), qs("a"));
}

void MainWindowLayoutTest::resultsListScrollsSideways() {
    auto* view = control<QTableView>("超级列表框_高佣采集宝贝");
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);
}

void MainWindowLayoutTest::statusBarParts() {
    QWidget* bar = control<QWidget>("状态条1");
    QList<QLabel*> parts = bar->findChildren<QLabel*>();
    std::sort(parts.begin(), parts.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    QCOMPARE(parts.size(), 3);
    const int rightEdges[] = {400, 1150, 1250};
    const char* texts[] = {"无任务", "未采集到宝贝", "当前版本"};
    int left = 0;
    for (int part = 0; part < 3; ++part) {
        QCOMPARE(parts[part]->geometry(), QRect(left, 0, rightEdges[part] - left, 22));
        QCOMPARE(parts[part]->frameShadow(), QFrame::Sunken);
        QCOMPARE(parts[part]->text(), qs(texts[part]));
        QCOMPARE(window().statusText(part), qs(texts[part]));
        left = rightEdges[part];
    }
    // Docked at the bottom: it ends where the client area ends, which is the window's bottom.
    QCOMPARE(bar->parentWidget(), window().clientArea());
    QCOMPARE(bar->geometry().bottom(), window().clientArea()->height() - 1);
    QCOMPARE(bar->mapTo(&window(), QPoint(0, bar->height() - 1)).y(), window().height() - 1);
}

void MainWindowLayoutTest::saveDialogExistsHidden() {
    auto* dialog = window().findChild<QFileDialog*>(qs("通用对话框2"));
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
}

QTEST_MAIN(MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"

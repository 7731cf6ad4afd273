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
#include "window-qt/ResultsTable.h"
#include "window-qt/CoreText.h"
#include "window-qt/StatusBar.h"
#include "os/Version.h"
#include "results/WindowTexts.h"
#include "text/Codepage.h"
#include "window-core/AboutModel.h"
#include "window-core/WindowLayout.h"

using apptest::qs;

namespace {

using windowcore::ControlKind;
using windowcore::ControlLayout;

// The casts are dereferenced unchecked, so `isKind()` must have accepted the widget first;
// `controls()` keeps that order. The results list and the status bar have no single text and fall
// to the default, which gives an empty string.
QString shownText(QWidget* widget, ControlKind kind) {
    switch (kind) {
    case ControlKind::GroupBox:
        return qobject_cast<QGroupBox*>(widget)->title();
    case ControlKind::Label:
        return qobject_cast<QLabel*>(widget)->text();
    case ControlKind::LineEdit:
        return qobject_cast<QLineEdit*>(widget)->text();
    case ControlKind::TextBox:
        return qobject_cast<QPlainTextEdit*>(widget)->toPlainText();
    case ControlKind::Button:
        return qobject_cast<QPushButton*>(widget)->text();
    case ControlKind::ComboBox:
        return qobject_cast<QComboBox*>(widget)->currentText();
    default:
        return {};
    }
}

// What the widget of a control of the table shows at creation.
QString tableText(const ControlLayout& control) {
    // A control tied to a box is decided by the box, whatever its kind or caption; the caption
    // counts only for controls that are neither tied to a box nor a combo box.
    if (control.box)
        return qtwindow::fromCoreText(results::initialBoxText(*control.box));
    // The first entry stands for the whole combo box because index 0 is the one selected at
    // creation, which `shopTypeCombo()` checks.
    if (control.kind == ControlKind::ComboBox)
        return qtwindow::fromCoreText(windowcore::shopEntries().front());
    return qtwindow::fromCoreText(control.caption);
}

// Each cast gives null for a widget of another class, and the pointer turns into false on return.
// Subclasses pass as well, so this tells kinds apart but does not pin the exact class.
bool isKind(QWidget* widget, ControlKind kind) {
    switch (kind) {
    case ControlKind::GroupBox:
        return qobject_cast<QGroupBox*>(widget);
    case ControlKind::Label:
        return qobject_cast<QLabel*>(widget);
    case ControlKind::LineEdit:
        return qobject_cast<QLineEdit*>(widget);
    case ControlKind::TextBox:
        return qobject_cast<QPlainTextEdit*>(widget);
    case ControlKind::Button:
        return qobject_cast<QPushButton*>(widget);
    case ControlKind::ComboBox:
        return qobject_cast<QComboBox*>(widget);
    case ControlKind::ResultsList:
        // `QTableWidget` derives from `QTableView`, so the first cast alone would also accept a
        // table that keeps its own items instead of showing a separate model.
        return qobject_cast<QTableView*>(widget) && !qobject_cast<QTableWidget*>(widget);
    case ControlKind::StatusBar:
        // The status bar is recognised by its contents, exactly three labels among its
        // descendants, rather than by a class.
        return widget->findChildren<QLabel*>().size() == 3;
    }
    // Reached only for a kind the switch does not list, so a new kind fails `controls()` until it
    // gets a case here.
    return false;
}

// Any value other than `Left` and `Centre` counts as right-aligned, so an added alignment would
// need its own branch.
Qt::Alignment horizontal(windowcore::Align align) {
    return align == windowcore::Align::Left     ? Qt::AlignLeft
           : align == windowcore::Align::Centre ? Qt::AlignHCenter
                                                : Qt::AlignRight;
}

// The last two arguments are width and height, not the far corner: left 10 and width 5 cover the
// columns 10 to 14.
QRect rect(const windowcore::Rect& place) {
    return QRect(place.left, place.top, place.width, place.height);
}

// The expected values for the tests below. A control's `group` is an index into this same table,
// so rows cannot be reordered without adjusting the groups.
const std::vector<ControlLayout>& kControls = windowcore::layout();

} // namespace

// Qt Test calls the private slots in turn, with `init()` before and `cleanup()` after each test
// and each data row. Every test therefore starts from a newly created window, and texts, rows or
// selections changed by one test do not reach the next.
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
    qtwindow::MainWindow& window() { return m_window->window; }
    // Searches all descendants, not just direct children, and gives null when no widget has both
    // this name and the type `T`.
    template <class T> T* control(const char* name) { return window().findChild<T*>(qs(name)); }

    apptest::TestWindow* m_window = nullptr;
};

// Makes one data row per control, tagged with its name, so that a failure names the control and
// the remaining ones are still checked. Only the index travels through the test data, which spares
// registering `ControlLayout` as a meta type.
void MainWindowLayoutTest::controls_data() {
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(kControls.size()); ++row)
        QTest::newRow(text::gbkToUtf8(kControls[std::size_t(row)].name).c_str()) << row;
}

void MainWindowLayoutTest::controls() {
    QFETCH(int, row);
    const ControlLayout& expected = kControls[std::size_t(row)];
    // Looked up as a plain `QWidget` so that a control of the wrong class fails at the kind check
    // instead of seeming to be absent.
    QWidget* widget = window().findChild<QWidget*>(qtwindow::fromCoreText(expected.name));
    QVERIFY(widget);
    // Has to pass before `shownText()` is called below, since that function dereferences its
    // casts.
    QVERIFY(isKind(widget, expected.kind));
    QWidget* parent = widget->parentWidget();
    QVERIFY(parent);
    // A negative group means the control sits directly on the client area; otherwise the group box
    // at that index must be its immediate parent.
    if (expected.group >= 0)
        QCOMPARE(parent->objectName(), qtwindow::fromCoreText(kControls[std::size_t(expected.group)].name));
    else
        QCOMPARE(parent, window().clientArea());
    // For the status bar the table's top serves as the lower edge. With a top of 600 and a bar
    // height of 20, the bar would have to start at 580. The place's own left and height are not
    // used.
    if (expected.kind == ControlKind::StatusBar) {
        // Docked along the bottom, across the full width, in the bar's own height.
        QCOMPARE(widget->geometry(), QRect(0, expected.place.top - qtwindow::StatusBar::kHeight, expected.place.width,
                                           qtwindow::StatusBar::kHeight));
    } else {
        // `geometry()` is relative to the parent, so for a control inside a group box the table's
        // place is compared in that box's coordinates.
        QCOMPARE(widget->geometry(), rect(expected.place));
    }
    // For the list and the status bar the left side is empty, so the table must give them no
    // caption either.
    QCOMPARE(shownText(widget, expected.kind), tableText(expected));
    if (expected.kind == ControlKind::Label) {
        auto* label = qobject_cast<QLabel*>(widget);
        // A label keeps its horizontal and vertical alignment in one set of flags; the masks let
        // each be compared by itself.
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, horizontal(expected.align));
        QCOMPARE(label->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
    }
    if (expected.kind == ControlKind::LineEdit)
        QCOMPARE(qobject_cast<QLineEdit*>(widget)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    if (expected.kind == ControlKind::TextBox)
        QCOMPARE(qobject_cast<QPlainTextEdit*>(widget)->verticalScrollBarPolicy(),
                 expected.verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QVERIFY(widget->isEnabled());
    // The window has not been shown here, so `isVisible()` would be false for every control.
    // `isVisibleTo()` asks whether the control would appear once the window does.
    QVERIFY(widget->isVisibleTo(&window()));
}

// Complements `controls()`: that test finds a control that is absent, this one finds a surplus
// one. Names are recognised by their prefixes, so a control whose name starts differently needs
// its prefix added to the list, or the count falls short.
void MainWindowLayoutTest::noOtherControls() {
    // Every named control of the layout, and nothing else carries a control name.
    QSet<QString> named;
    for (QWidget* widget : window().findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        for (const char* prefix : {"分组框", "编辑框", "标签", "按钮", "组合框", "超级列表框", "状态条", "通用对话框"})
            if (name.startsWith(qs(prefix)))
                named.insert(name);
    }
    // The set counts distinct names, and the dialog is included because it too is a descendant
    // widget of the window.
    QCOMPARE(named.size(), int(kControls.size()) + 1); // + the save dialog
}

void MainWindowLayoutTest::windowFrame() {
    QCOMPARE(window().windowTitle(), qs("欢迎使用Kestrava"));
    // The program's icon on the title bar and the task bar, drawn from its SVG.
    QVERIFY(!window().windowIcon().isNull());
    // An icon can be non-null and still yield no picture, for instance when its image cannot be
    // read, so one is actually drawn.
    QVERIFY(!window().windowIcon().pixmap(32, 32).isNull());
    // The client area below the menu bar is the table's; the window grows by the bar alone.
    const int width = windowcore::kClientWidth;
    const int height = windowcore::kClientHeight;
    QWidget* client = window().clientArea();
    QVERIFY(client);
    QCOMPARE(client->parentWidget(), &window());
    QCOMPARE(client->size(), QSize(width, height));
    // The bar's height depends on font and style, so it is measured rather than taken from a
    // constant. A client height of 500 and a bar of 22 would make the window 522 high.
    const int bar = window().menuBar()->height();
    QVERIFY(bar > 0);
    QCOMPARE(client->geometry(), QRect(0, bar, width, height));
    QCOMPARE(window().size(), QSize(width, height + bar));
    // Minimum and maximum both equal the current size, which is what keeps the user from resizing
    // the window.
    QCOMPARE(window().minimumSize(), QSize(width, height + bar));
    QCOMPARE(window().maximumSize(), QSize(width, height + bar));
    const Qt::WindowFlags flags = window().windowFlags();
    QVERIFY(window().isWindow());
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    // The blue is for the group box captions only.
    const windowcore::Colour blue = windowcore::kGroupCaptionColour;
    // `HexRgb` gives the form `#rrggbb`; red 0, green 0 and blue 255 become `#0000ff`.
    const QString caption = QColor(blue.red, blue.green, blue.blue).name(QColor::HexRgb);
    // The rule is looked for as literal text. Only letter case is ignored, so different spacing in
    // the style sheet fails the check even if the colour is right.
    QVERIFY(window().styleSheet().contains(QStringLiteral("QGroupBox::title { color: %1; }").arg(caption),
                                           Qt::CaseInsensitive));
    QVERIFY(!window().styleSheet().contains(qs("QGroupBox {")));
}

void MainWindowLayoutTest::menuBarAboveClientArea() {
    QMenuBar* bar = window().menuBar();
    QVERIFY(bar);
    QCOMPARE(bar->parentWidget(), &window());
    // The bar's height must equal the client area's top, which leaves neither a gap nor an overlap
    // between the two.
    QCOMPARE(bar->geometry(), QRect(0, 0, windowcore::kClientWidth, window().clientArea()->y()));
    // A native menu bar is drawn by the desktop outside the window and would take up no room in
    // it, so the sizes checked in `windowFrame()` would no longer hold.
    QVERIFY(!bar->isNativeMenuBar());
    const QList<QAction*> actions = bar->actions();
    QVERIFY(!actions.isEmpty());
    QCOMPARE(actions.first()->text(), qs("设置…"));
    QVERIFY(actions.first()->isEnabled());
    // Shown, the bar and the client area do not overlap: every control lies below the bar.
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    for (const ControlLayout& c : kControls) {
        QWidget* widget = window().findChild<QWidget*>(qtwindow::fromCoreText(c.name));
        // Controls in group boxes have positions relative to their box; `mapTo()` brings them all
        // into the window's coordinates, where they can be compared with the bar.
        const QPoint topLeft = widget->mapTo(&window(), QPoint(0, 0));
        QVERIFY(topLeft.y() >= bar->height());
        // Top plus height is the first pixel row below the control, so equality with the window's
        // height is allowed. The docked status bar reaches exactly that.
        QVERIFY(topLeft.y() + widget->height() <= window().height());
    }
}

void MainWindowLayoutTest::aboutShowsTheVersion() {
    QAction* about = nullptr;
    for (QAction* action : window().menuBar()->actions())
        if (action->text() == qs("关于"))
            about = action;
    QVERIFY(about);
    // The entry must also be the last one in the bar, not merely present.
    QCOMPARE(window().menuBar()->actions().last(), about);
    // The checks that follow run only because the action returns with the box still open; a box
    // run with `exec()` would block here.
    about->trigger();
    // Found through the window, so the box must be its child and carry this object name.
    auto* box = window().findChild<QMessageBox*>(qs("aboutBox"));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), qs("关于 Kestrava"));
    // The model's lines (window-core's AboutModelTest), the address the window uses among them.
    const QStringList lines = box->text().split(QLatin1Char('\n'));
    // The count fixes the text at three lines; the middle one is not compared here.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], qs("Kestrava ") + QString::fromLatin1(os::kVersion));
    QCOMPARE(lines[2], qs("平台地址：") + QString::fromStdString(window().currentSettings().platform.searchBase));
    // Qt's message box never grows past the screen's width less 480 (320 on the offscreen screen).
    QVERIFY(box->width() >= std::min(windowcore::kAboutMinimumWidth, box->screen()->availableGeometry().width() - 480));
    // The box must exceed its title, measured in the box's font, by more than 100 pixels: a title
    // 90 wide needs a box of at least 191.
    QVERIFY(box->width() > QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()) + 100);
    QCOMPARE(box->button(QMessageBox::Ok)->text(), qs("确定"));
    // The box does not hold the window up: its buttons still take clicks.
    QVERIFY(!box->isModal());
    box->close();
    // The box must be destroyed after closing, not just hidden, or the lookup would still find it.
    // `QTRY_VERIFY` keeps processing events while it waits, which gives a deferred deletion the
    // chance to happen.
    QTRY_VERIFY(!window().findChild<QMessageBox*>(qs("aboutBox")));
}

void MainWindowLayoutTest::lineEditsTakeAnyText() {
    QVERIFY(window().findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly).isEmpty());
    const QList<QLineEdit*> edits = window().clientArea()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    QVERIFY(edits.isEmpty()); // every edit box sits in a group box
    int count = 0;
    for (const ControlLayout& c : kControls) {
        if (c.kind != ControlKind::LineEdit)
            continue;
        auto* edit = window().findChild<QLineEdit*>(qtwindow::fromCoreText(c.name));
        // Set explicitly by the window, as a `QLineEdit` cuts longer text off at its maximum
        // length without an error.
        QCOMPARE(edit->maxLength(), INT_MAX);
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QVERIFY(!edit->validator());
        QVERIFY(edit->inputMask().isEmpty());
        QVERIFY(!edit->isReadOnly());
        ++count;
    }
    // The port takes thirteen boxes, and two of them are the multi-line ones of
    // `multiLineBoxes()`, which leaves 11 line edits. The count also keeps the loop from passing
    // with nothing checked.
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
        // Lines wrap at the box's own width, so there is nothing to scroll to sideways and the
        // horizontal bar can stay off.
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
    // The box already holds its initial text, so the cursor goes to the end for the typed
    // characters to follow it.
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
        // Only the layout's buttons carry this prefix.
        if (!button->objectName().startsWith(qs("按钮_")))
            continue; // the save dialog's own buttons
        // With `autoDefault` or `default` set, Enter could press a button in a dialog; both must
        // be off so that no button reacts to Enter typed elsewhere.
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
        QVERIFY(!button->isCheckable());
        ++own;
    }
    // Guards against a loop that skipped everything, for example after the buttons were renamed.
    QCOMPARE(own, 6);
}

void MainWindowLayoutTest::shopTypeCombo() {
    auto* combo = control<QComboBox>("组合框1");
    // With free typing ruled out, the current index alone identifies the selection, and that index
    // is what the port hands on.
    QVERIFY(!combo->isEditable());
    const std::vector<std::string>& entries = windowcore::shopEntries();
    QCOMPARE(combo->count(), int(entries.size()));
    for (int index = 0; index < combo->count(); ++index)
        QCOMPARE(combo->itemText(index), qtwindow::fromCoreText(entries[std::size_t(index)]));
    QCOMPARE(combo->currentIndex(), 0);
}

void MainWindowLayoutTest::shopTypeSelectionThroughPort() {
    auto* combo = control<QComboBox>("组合框1");
    for (int index : {0, 1, 2}) {
        // Index 0 is already current on a new window, so the first turn emits no change signal. It
        // thus checks that the port's answer is right from creation, while 1 and 2 check that it
        // follows changes.
        combo->setCurrentIndex(index);
        QCOMPARE(window().port().shopTypeSelection(), index);
    }
}

void MainWindowLayoutTest::resultsList() {
    auto* view = control<QTableView>("超级列表框_高佣采集宝贝");
    // The view's model must be the `ResultsTable` itself; a sorting or filtering proxy in between
    // would fail this cast.
    QVERIFY(qobject_cast<qtwindow::ResultsTable*>(view->model()));
    QCOMPARE(view->model()->rowCount(), 0);
    QCOMPARE(view->model()->columnCount(), 10);
    QHeaderView* header = view->horizontalHeader();
    int length = 0;
    for (int column = 0; column < 10; ++column) {
        QCOMPARE(view->model()->headerData(column, Qt::Horizontal).toString(),
                 qtwindow::fromCoreText(results::columnCaption(column)));
        QCOMPARE(header->sectionSize(column), windowcore::kColumnWidths[std::size_t(column)]);
        length += windowcore::kColumnWidths[std::size_t(column)];
        QCOMPARE(view->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                     Qt::AlignHorizontal_Mask,
                 int(Qt::AlignLeft));
    }
    // The sum of the set widths must be the header's whole length, so no column is hidden or
    // stretched to fill the view.
    QCOMPARE(header->length(), length);
    QCOMPARE(header->defaultAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // A header click sorts the list itself (not a sorting view), and shows the indicator from then on.
    QVERIFY(header->sectionsClickable());
    QVERIFY(!header->isSortIndicatorShown());
    QVERIFY(!view->isSortingEnabled());
    QVERIFY(view->showGrid());
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Before the window is shown `isVisible()` is false for any widget, so `isHidden()` is the
    // telling half: it is true only if the header was hidden explicitly.
    QVERIFY(!view->verticalHeader()->isVisible() && view->verticalHeader()->isHidden());
    QCOMPARE(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(view->font().pixelSize(), windowcore::kListFont.pixelHeight);
    QCOMPARE(view->font().weight(), QFont::Normal);
    QCOMPARE(view->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    QCOMPARE(view->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    QCOMPARE(view->frameShadow(), QFrame::Sunken);

    // Cells are shown as text, left-aligned, and cannot be edited.
    window().port().withList([](results::ResultsList& list) {
        const int row = list.appendRow();
        list.setCellText(row, 1, apptest::gbk("连衣裙"));
    });
    // `withList()` has carried out its step by the time it returns on this thread, so the new row
    // can be read from the model straight away.
    const QModelIndex cell = view->model()->index(0, 1);
    QCOMPARE(cell.data().toString(), qs("连衣裙"));
    QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));
    QVERIFY(!(view->model()->flags(cell) & Qt::ItemIsEditable));
    QVERIFY(view->model()->flags(cell) & Qt::ItemIsSelectable);

    // A click on the header changes nothing about the order.
    window().port().withList([](results::ResultsList& list) { list.setCellText(list.appendRow(), 1, "a"); });
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    // Mouse events go to the header's viewport. The point lies 20 pixels into column 1 to stay
    // clear of the column border, where a press would start a resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 20, 5));
    QCOMPARE(view->model()->index(0, 1).data().toString(), qs("连衣裙"));
    QCOMPARE(view->model()->index(1, 1).data().toString(), qs("a"));
}

void MainWindowLayoutTest::resultsListScrollsSideways() {
    auto* view = control<QTableView>("超级列表框_高佣采集宝贝");
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    // The scroll range is worked out when the view is laid out, hence the wait before it. A
    // maximum above 0 means the columns together are wider than the visible part.
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);
}

void MainWindowLayoutTest::statusBarParts() {
    QWidget* bar = control<QWidget>("状态条1");
    QList<QLabel*> parts = bar->findChildren<QLabel*>();
    // The order in which `findChildren()` returns the labels need not be their order on screen, so
    // they are sorted by position to make the index equal the part number.
    std::sort(parts.begin(), parts.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    QCOMPARE(parts.size(), 3);
    int left = 0;
    for (int part = 0; part < 3; ++part) {
        // The edges are right-hand ends, and each part starts where the one before it ended. Edges
        // of 100 and 250 would give the second part x 100 and width 150.
        const int right = windowcore::kStatusPartEdges[std::size_t(part)];
        QCOMPARE(parts[part]->geometry(), QRect(left, 0, right - left, qtwindow::StatusBar::kHeight));
        QCOMPARE(parts[part]->frameShadow(), QFrame::Sunken);
        QCOMPARE(parts[part]->text(), qtwindow::fromCoreText(results::initialStatusText(part)));
        QCOMPARE(window().statusText(part), parts[part]->text());
        left = right;
    }
    // Status part 0 shows its whole text as a tooltip while the field cuts it, and only then.
    const QString longText = qs("采集记录写入失败：") + QString(80, QChar(0x957F));
    window().setStatusText(0, qtwindow::toCoreText(longText));
    // Without a third argument the text is shown at once, so the tooltip can be compared without
    // waiting.
    QCOMPARE(parts[0]->toolTip(), longText);
    window().setStatusText(0, apptest::gbk("无任务"));
    // Going back to a short text must also clear the tooltip, or the old message would linger
    // behind the new one.
    QCOMPARE(parts[0]->toolTip(), QString());
    window().setStatusText(0, qtwindow::toCoreText(longText), false); // at the status bar's pace
    // With `false` the field may change later, so the comparison is retried while events are
    // processed.
    QTRY_COMPARE(parts[0]->toolTip(), longText);
    // Twice the text that was too long for part 0, yet part 1 gets no tooltip.
    window().setStatusText(1, qtwindow::toCoreText(longText + longText));
    QCOMPARE(parts[1]->toolTip(), QString());
    // Docked at the bottom: it ends where the client area ends, which is the window's bottom.
    QCOMPARE(bar->parentWidget(), window().clientArea());
    // `QRect::bottom()` is the last row inside the rectangle, top plus height minus 1, hence the 1
    // taken from the height.
    QCOMPARE(bar->geometry().bottom(), window().clientArea()->height() - 1);
    QCOMPARE(bar->mapTo(&window(), QPoint(0, bar->height() - 1)).y(), window().height() - 1);
}

void MainWindowLayoutTest::saveDialogExistsHidden() {
    // The dialog is created along with the window and looked up as its child; it is the extra name
    // that `noOtherControls()` allows for.
    auto* dialog = window().findChild<QFileDialog*>(qs("通用对话框2"));
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
}

// Supplies a `main()` that creates the application object widgets need and runs the tests. The moc
// output is included after it because the `Q_OBJECT` class is defined in a source file rather than
// a header.
QTEST_MAIN(MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"

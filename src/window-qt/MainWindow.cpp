/*
 * Builds the window's controls from the core's layout table, passes clicks and timer ticks to the
 * session, and draws what the session asks for through the WindowView overrides. Edits travel the
 * other way: watchBoxes() connects the text boxes and the shop type so that a change is copied
 * into m_port at once. Construction has a fixed order: the menu bar (its height places the client
 * area), the controls, the port, the session, then the helpers that take references to these. The
 * session is closed before any widget is destroyed.
 */
#include "window-qt/MainWindow.h"

#include <limits>
#include <vector>

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

#include "window-qt/AppState.h"
#include "window-qt/CoreText.h"
#include "window-qt/MainWindowPort.h"
#include "window-qt/QueuedCall.h"
#include "window-qt/ResultsTable.h"
#include "window-qt/ResultsTableMenu.h"
#include "window-qt/TemplateDialog.h"
#include "window-qt/RunFailureNotice.h"
#include "window-qt/RunProgressBar.h"
#include "window-qt/AboutBox.h"
#include "window-qt/SaveFileDialog.h"
#include "window-qt/SettingsDialog.h"
#include "window-qt/WatchDialog.h"
#include "window-qt/WatchListDialog.h"
#include "window-qt/StatusBar.h"
#include "window-qt/WindowHistory.h"
#include "results/WindowTexts.h"
#include "window-core/WindowLayout.h"

namespace qtwindow {

using results::Box;

namespace {

// QRect takes a width and a height here, not a second corner, so the fields pass straight through:
// left 10 and width 100 cover the pixels 10 to 109.
QRect qtRect(const windowcore::Rect& place) {
    return QRect(place.left, place.top, place.width, place.height);
}

// Gives the horizontal half only; the caller adds the vertical flag. Any value other than Centre
// and Right falls back to left.
Qt::Alignment horizontal(windowcore::Align align) {
    switch (align) {
    case windowcore::Align::Centre:
        return Qt::AlignHCenter;
    case windowcore::Align::Right:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

QColor colour(windowcore::Colour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

QLabel* addLabel(QWidget* parent, const windowcore::ControlLayout& control) {
    auto* label = new QLabel(fromCoreText(control.caption), parent);
    label->setAlignment(horizontal(control.align) | Qt::AlignVCenter);
    // The default format guesses from the text, so a caption that happens to look like HTML would
    // be drawn as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* addLineEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    // QLineEdit stops at 32767 characters by default and cuts longer text without a word; long
    // lists set by the program have to survive whole.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return edit;
}

QPlainTextEdit* addTextBox(QWidget* parent, const windowcore::ControlLayout& control) {
    auto* edit = new QPlainTextEdit(parent);
    // Lines wrap at the widget's edge, which is why the horizontal bar can stay off below.
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The bar is either always there or never, as the layout table says, so the text width does
    // not change as lines are added.
    edit->setVerticalScrollBarPolicy(control.verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control instead of putting a tab character into the text.
    edit->setTabChangesFocus(true);
    return edit;
}

QPushButton* addButton(QWidget* parent, const windowcore::ControlLayout& control) {
    auto* button = new QPushButton(fromCoreText(control.caption), parent);
    // Switched off whatever the parent is: inside a dialog a push button becomes auto-default by
    // itself, and Enter would then press it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QComboBox* addComboBox(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    for (const std::string& entry : windowcore::shopEntries())
        combo->addItem(fromCoreText(entry));
    // No signal is connected yet, so this choice reaches the port only through the first
    // rememberSelection() in watchBoxes(). With no entries the index stays -1.
    combo->setCurrentIndex(0);
    return combo;
}

} // namespace

// The steps depend on each other: watchBoxes() needs the built controls and m_port, the session
// needs m_programDirectory, the table menu needs the view and the port, and the history needs the
// session. Keep the order when adding a step.
MainWindow::MainWindow(AppState& state, std::filesystem::path programDirectory, std::string keywordBaseUrl,
                       std::string searchBaseUrl, QWidget* parent)
    : QWidget(parent), m_state(state), m_programDirectory(std::move(programDirectory)) {
    setWindowTitle(fromCoreText(results::windowTitle()));
    // The installed icon (hicolor's kestrava.svg), else the same SVG built in.
    setWindowIcon(QIcon::fromTheme(QStringLiteral("kestrava"), QIcon(QStringLiteral(":/kestrava.svg"))));
    // Fixed border: title, system menu, minimise and close, but no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    const windowcore::Colour caption = windowcore::kGroupCaptionColour;
    // Only the title sub-control is coloured, so the controls inside a group box keep their own
    // colours. name() gives the form Qt style sheets read: red 0, green 70, blue 213 becomes
    // #0046D5.
    setStyleSheet(QStringLiteral("QGroupBox::title { color: %1; }")
                      .arg(QColor(caption.red, caption.green, caption.blue).name(QColor::HexRgb).toUpper()));
    buildMenuBar();
    // The client area keeps its size; the window grows by the menu bar above it.
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("clientArea"));
    m_clientArea->setGeometry(0, m_menuBar->height(), kWidth, kHeight);
    // The bar's height was set at the end of buildMenuBar(). With a bar 24 pixels high the client
    // area starts at 24 and the window is kHeight + 24 high.
    setFixedSize(kWidth, m_menuBar->height() + kHeight);
    buildLayout();

    // Must exist before watchBoxes(), which writes the first copy of each box into it.
    m_port = std::make_unique<MainWindowPort>(*this);
    watchBoxes();
    // The corner holds nothing else, and no control of the client area moves for it.
    m_runProgress = new RunProgressBar(m_menuBar);
    // Two pixels less than the bar, so the progress fits in the height by which the client area
    // has already been placed.
    m_runProgress->setMaximumHeight(m_menuBar->height() - 2);
    m_menuBar->setCornerWidget(m_runProgress, Qt::TopRightCorner);
    m_runFailures = new RunFailureNotice(*this, this);
    // Off until a run starts; the 历史 menu goes before it.
    m_stopAction = m_menuBar->addAction(fromCoreText(results::stopMenuCaption()));
    m_stopAction->setObjectName(QStringLiteral("stopAction"));
    m_stopAction->setEnabled(false);
    connect(m_stopAction, &QAction::triggered, this, [this] { m_session->stopClicked(); });
    // Both addresses are plain strings and go in search first, the reverse of the constructor's
    // parameters; a swap would still compile.
    m_session = std::make_unique<windowcore::WindowSession>(static_cast<WindowView&>(*this), m_state.collector,
                                                            m_state.snapshot, m_programDirectory,
                                                            settings::Addresses{searchBaseUrl, keywordBaseUrl});
    m_resultsTableMenu = new ResultsTableMenu(*m_resultsView, *m_port, m_programDirectory, this);
    connect(m_resultsTableMenu, &ResultsTableMenu::postsMarked, this, [this] { m_session->postsMarked(); });
    m_resultsTableMenu->setKeywordOfLink([this](const std::string& link) { return m_session->keywordOf(link); });
    // Needs the session, whose recording() it is given, so it cannot move above it.
    m_history = new WindowHistory(*this, m_session->recording(), m_state.snapshot, this);
    // Placed before the stop command, so the bar reads settings, templates, save watch, watches,
    // history, stop, about.
    m_menuBar->insertMenu(m_stopAction, m_history->menu());
    QAction* aboutAction = m_menuBar->addAction(fromCoreText(results::aboutMenuCaption()));
    aboutAction->setObjectName(QStringLiteral("aboutAction"));
    connect(aboutAction, &QAction::triggered, this, [this] { m_session->aboutClicked(); });
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { m_session->timerFired(Timer::Progress); });
    connect(&m_afterRunTimer, &QTimer::timeout, this, [this] { m_session->timerFired(Timer::HistoryAfterRun); });

    connect(m_startButton, &QPushButton::clicked, this, [this] { m_session->startClicked(); });
    connect(m_exportButton, &QPushButton::clicked, this, [this] { m_session->exportLinksClicked(); });
    connect(m_commissionFilterButton, &QPushButton::clicked, this, [this] { m_session->commissionFilterClicked(); });
    connect(m_expenditureFilterButton, &QPushButton::clicked, this, [this] { m_session->expenditureFilterClicked(); });
    connect(m_fetchButton, &QPushButton::clicked, this, &MainWindow::fetchFilterKeywords);
    connect(m_keywordFilterButton, &QPushButton::clicked, this, [this] { m_session->keywordFilterClicked(); });
    // The header only reports the column. The session decides about the sort and answers through
    // showSortIndicator().
    connect(m_resultsView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_session->headerClicked(column); });
}

// After closeEvent() this is a second close(), so close() has to bear being repeated. The members
// then go in reverse order, m_session before m_port, and the child widgets last, in QWidget's
// destructor; a child's destructor must not use either of them.
MainWindow::~MainWindow() {
    m_session->close();
}

// Runs before m_session, m_port and the table menu exist. The lambdas capture only `this` and read
// those members when an action is triggered, so nothing here may call them directly.
void MainWindow::buildMenuBar() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    // A native menu bar may be drawn outside the window, as on macOS; then it would have no height
    // here and no corner for the run's progress.
    m_menuBar->setNativeMenuBar(false);
    QAction* settingsAction = m_menuBar->addAction(fromCoreText(results::settingsMenuCaption()));
    settingsAction->setObjectName(QStringLiteral("settingsAction"));
    connect(settingsAction, &QAction::triggered, this, [this] { m_session->settingsClicked(); });
    QAction* templatesAction = m_menuBar->addAction(fromCoreText(results::templatesMenuCaption()));
    templatesAction->setObjectName(QStringLiteral("templatesAction"));
    connect(templatesAction, &QAction::triggered, this, [this] {
        // Made on the heap because open() returns at once, unlike the exec() of the other dialogs;
        // WA_DeleteOnClose frees it. The preview row is taken from the selection at the moment of
        // the click and does not follow it later.
        auto* dialog = new TemplateDialog(
            m_programDirectory,
            windowcore::TemplateEditorModel::previewRowOf(*m_port, m_resultsTableMenu->selectedRows()), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    QAction* saveWatchAction = m_menuBar->addAction(fromCoreText(results::saveWatchMenuCaption()));
    saveWatchAction->setObjectName(QStringLiteral("saveWatchAction"));
    connect(saveWatchAction, &QAction::triggered, this, [this] { m_session->saveWatchClicked(); });
    QAction* watchesAction = m_menuBar->addAction(fromCoreText(results::watchesMenuCaption()));
    watchesAction->setObjectName(QStringLiteral("watchesAction"));
    connect(watchesAction, &QAction::triggered, this, [this] { m_session->watchesClicked(); });
    // Further menus go after 设置… here; the bar's right corner holds the run's progress.
    m_menuBar->setGeometry(0, 0, kWidth, m_menuBar->sizeHint().height());
}

// One pass over the table creates, names, places and registers each control. The boxes and buttons
// are then found through m_boxes and m_buttons, so the table decides which widget serves which
// purpose.
void MainWindow::buildLayout() {
    // Every control from the one layout table, in its order; each group box before what it holds.
    std::vector<QWidget*> built;
    for (const windowcore::ControlLayout& control : windowcore::layout()) {
        // `group` is the index of an earlier row of the table, and negative means the client area:
        // with group 2 the parent is the third control built. Since `built` gets one entry per
        // row, a row must not name a group that comes after it. Places are relative to this
        // parent.
        QWidget* parent = control.group >= 0 ? built[static_cast<std::size_t>(control.group)] : m_clientArea;
        QWidget* widget = nullptr;
        // A new ControlKind needs its own case, since `widget` is used straight after the switch.
        switch (control.kind) {
        case windowcore::ControlKind::GroupBox:
            widget = new QGroupBox(fromCoreText(control.caption), parent);
            break;
        case windowcore::ControlKind::Label:
            widget = addLabel(parent, control);
            break;
        case windowcore::ControlKind::LineEdit:
            widget = addLineEdit(parent);
            break;
        case windowcore::ControlKind::TextBox:
            widget = addTextBox(parent, control);
            break;
        case windowcore::ControlKind::Button:
            widget = addButton(parent, control);
            break;
        case windowcore::ControlKind::ComboBox:
            widget = m_shopTypeCombo = addComboBox(parent);
            break;
        case windowcore::ControlKind::ResultsList:
            widget = buildResultsList(parent);
            break;
        case windowcore::ControlKind::StatusBar:
            // Docked along the bottom across the full width, in the height of its parts.
            widget = m_statusBar = new StatusBar(parent);
            break;
        }
        widget->setObjectName(fromCoreText(control.name));
        // The table's top is taken as the bar's bottom edge: with top 600 and a height of 20 the
        // bar covers 580 to 600. The left edge is always 0.
        if (control.kind == windowcore::ControlKind::StatusBar)
            widget->setGeometry(0, control.place.top - StatusBar::kHeight, control.place.width, StatusBar::kHeight);
        else
            widget->setGeometry(qtRect(control.place));
        // A Box that no row names keeps its null entry, which boxWidget() hands on.
        if (control.box)
            m_boxes[static_cast<std::size_t>(*control.box)] = widget;
        // The array ends at Action::ExportLinks, so an action with a higher value needs a larger
        // array. The cast gives null for a row whose widget is not a push button.
        if (control.action != windowcore::Action::None)
            m_buttons[static_cast<std::size_t>(control.action)] = qobject_cast<QPushButton*>(widget);
        built.push_back(widget);
    }
    // The constructor connects these buttons and others are enabled and disabled later, so each of
    // these actions needs a button row in the table.
    m_startButton = m_buttons[static_cast<std::size_t>(windowcore::Action::StartCollection)];
    m_exportButton = m_buttons[static_cast<std::size_t>(windowcore::Action::ExportLinks)];
    m_commissionFilterButton = m_buttons[static_cast<std::size_t>(windowcore::Action::CommissionFilter)];
    m_expenditureFilterButton = m_buttons[static_cast<std::size_t>(windowcore::Action::ExpenditureFilter)];
    m_keywordFilterButton = m_buttons[static_cast<std::size_t>(windowcore::Action::KeywordFilter)];
    m_fetchButton = m_buttons[static_cast<std::size_t>(windowcore::Action::FetchFilterKeywords)];

    m_saveDialog = new SaveFileDialog(this, windowcore::Export::Links);

    // Done before any textChanged is connected, while m_port is still null; watchBoxes() copies
    // these texts over afterwards.
    for (int box = 0; box < results::kBoxCount; ++box)
        setBoxText(static_cast<Box>(box), results::initialBoxText(static_cast<Box>(box)));
}

// The results list: ten left-aligned columns in a fixed order. A header click sorts the list
// itself (sortByColumn), not a view of it, so exports and copies write the rows as shown.
QTableView* MainWindow::buildResultsList(QWidget* parent) {
    // A view does not own its model, so the window is made its parent and deletes it.
    m_resultsTable = new ResultsTable(this);
    m_resultsView = new QTableView(parent);
    QFont listFont = m_resultsView->font();
    listFont.setPixelSize(windowcore::kListFont.pixelHeight);
    listFont.setWeight(windowcore::kListFont.bold ? QFont::Bold : QFont::Normal);
    m_resultsView->setFont(listFont);
    QPalette listPalette = m_resultsView->palette();
    listPalette.setColor(QPalette::Base, colour(windowcore::kListBackground));
    listPalette.setColor(QPalette::Text, colour(windowcore::kTextColour));
    // The selection shows only while the list has the focus.
    listPalette.setColor(QPalette::Inactive, QPalette::Highlight, colour(windowcore::kListBackground));
    listPalette.setColor(QPalette::Inactive, QPalette::HighlightedText, colour(windowcore::kTextColour));
    m_resultsView->setPalette(listPalette);
    m_resultsView->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_resultsView->setModel(m_resultsTable);
    // With sorting on, a click would make the view sort the model by itself, beside the session's
    // own handling of headerClicked().
    m_resultsView->setSortingEnabled(false);
    m_resultsView->setShowGrid(true);
    m_resultsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultsView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_resultsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultsView->setWordWrap(false);
    m_resultsView->setCornerButtonEnabled(false);
    m_resultsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_resultsView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = m_resultsView->horizontalHeader();
    // sectionClicked, which the constructor forwards to the session, is sent only by clickable
    // sections.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false); // until the first sort
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < results::kColumnCount; ++column)
        header->resizeSection(column, windowcore::kColumnWidths[static_cast<std::size_t>(column)]);
    // Uniform rows: the view never measures a row, which keeps 100,000 rows cheap.
    QHeaderView* rows = m_resultsView->verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Lowered first, so that a larger minimum from the style does not stand above the row height
    // set next.
    rows->setMinimumSectionSize(1);
    // Follows the list font rather than the application's: a font height of 16 gives rows of 20
    // pixels.
    rows->setDefaultSectionSize(QFontMetrics(listFont).height() + 4);
    return m_resultsView;
}

// textChanged is sent for typing and for setBoxText() alike, so both reach the port the same way.
// Each change copies the box's whole text, not the difference.
void MainWindow::watchBoxes() {
    for (std::size_t index = 0; index < m_boxes.size(); ++index) {
        const auto box = static_cast<Box>(index);
        // `box` is captured by value, since the loop's variable is gone by the time the signal
        // comes.
        auto remember = [this, box] { m_port->rememberBox(box, boxText(box)); };
        if (auto* line = qobject_cast<QLineEdit*>(m_boxes[index]))
            connect(line, &QLineEdit::textChanged, this, remember);
        else if (auto* lines = qobject_cast<QPlainTextEdit*>(m_boxes[index]))
            connect(lines, &QPlainTextEdit::textChanged, this, remember);
        // Covers the text set before the connection; a box without a widget is remembered as
        // empty.
        remember();
    }
    auto rememberSelection = [this] { m_port->rememberShopTypeSelection(m_shopTypeCombo->currentIndex()); };
    connect(m_shopTypeCombo, &QComboBox::currentIndexChanged, this, rememberSelection);
    rememberSelection();
}

// The window is shown first because the frame's size, with title bar and border, is reliable only
// then. An available area of 1920 x 1040 and a frame of 1000 x 700 put the top left corner at 460,
// 170. Without a screen the window stays where the system placed it.
void MainWindow::startUp() {
    show();
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    m_session->startUp(m_userFolderUnavailable);
}

// Only stored; it has to be called before startUp(), which hands it to the session.
void MainWindow::setUserFolderUnavailable(bool unavailable) {
    m_userFolderUnavailable = unavailable;
}

// An empty driver brings back exec().
void MainWindow::setSettingsDialogDriver(SettingsDialogDriver driver) {
    m_settingsDialogDriver = std::move(driver);
}

void MainWindow::showAbout() {
    showAboutBox(this, m_session->currentSettings());
}

std::optional<settings::Settings> MainWindow::askSettings(const settings::Settings& current) {
    SettingsDialog dialog(current, this);
    const int result = m_settingsDialogDriver ? m_settingsDialogDriver(dialog) : dialog.exec();
    // Accepted alone is not enough: a driver can answer it with values that do not hold. The
    // caller gets the same nullopt for a cancelled and for an invalid dialog.
    if (result != QDialog::Accepted || !dialog.valid())
        return std::nullopt;
    return dialog.values();
}

void MainWindow::setWatchDialogDrivers(WatchDialogDriver watchDriver, WatchListDriver listDriver) {
    m_watchDialogDriver = std::move(watchDriver);
    m_watchListDriver = std::move(listDriver);
}

// Closing the dialog by its title bar counts as rejected, hence false.
bool MainWindow::askWatch(windowcore::WatchForm& form) {
    WatchDialog dialog(form, this);
    return (m_watchDialogDriver ? m_watchDialogDriver(dialog) : dialog.exec()) == QDialog::Accepted;
}

void MainWindow::showWatches(windowcore::WatchListModel& list) {
    // The watch driver goes along so that a watch dialog opened from the list can use it too. The
    // dialog's result is dropped; the caller has only `list` to look at.
    WatchListDialog dialog(list, m_watchDialogDriver, this);
    if (m_watchListDriver)
        m_watchListDriver(dialog);
    else
        dialog.exec();
}

// Owned by the window, so the reference must not be kept beyond it.
results::WindowThreadPort& MainWindow::port() {
    return *m_port;
}

ResultsTable& MainWindow::resultsTable() {
    return *m_resultsTable;
}

ResultsTableMenu& MainWindow::resultsTableMenu() {
    return *m_resultsTableMenu;
}

WindowHistory& MainWindow::history() {
    return *m_history;
}

RunProgressBar& MainWindow::runProgress() {
    return *m_runProgress;
}

RunFailureNotice& MainWindow::runFailures() {
    return *m_runFailures;
}

bool MainWindow::collectionRunning() const {
    return m_session->running();
}

// A negative value turns into a very large index and fails the range check, so it gives null like
// a value past the end.
QWidget* MainWindow::boxWidget(Box box) const {
    const auto index = static_cast<std::size_t>(box);
    return index < m_boxes.size() ? m_boxes[index] : nullptr;
}

// Casting a null widget gives null again, so a box without a control reads as an empty text
// instead of failing.
std::string MainWindow::boxText(Box box) const {
    QWidget* widget = boxWidget(box);
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return toCoreText(line->text());
    if (auto* lines = qobject_cast<QPlainTextEdit*>(widget))
        return toCoreText(lines->toPlainText());
    return {};
}

// Replaces the whole text and clears the box's undo history. A box without a control is passed
// over silently.
void MainWindow::setBoxText(Box box, const std::string& text) {
    QWidget* widget = boxWidget(box);
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(fromCoreText(text));
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(widget))
        lines->setPlainText(fromCoreText(text));
}

int MainWindow::shopTypeSelection() const {
    return m_shopTypeCombo->currentIndex();
}

void MainWindow::setStartButtonEnabled(bool enabled) {
    m_startButton->setEnabled(enabled);
}

void MainWindow::setStatusText(int part, const std::string& text, bool paintNow) {
    m_statusBar->setPartText(part, fromCoreText(text), paintNow ? StatusBar::Paint::Now : StatusBar::Paint::Soon);
}

QString MainWindow::statusText(int part) const {
    return m_statusBar->partText(part);
}

void MainWindow::setSaveDialogDriver(SaveDialogDriver driver) {
    m_saveDialog->setDriver(std::move(driver));
}

// `chosen` is left untouched when nothing is confirmed. m_linkExport lives as long as the window,
// which is how the last confirmed path is there for the next call.
bool MainWindow::runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    const std::optional<std::filesystem::path> confirmed = m_linkExport.ask(*m_saveDialog, startFolder);
    if (confirmed)
        chosen = *confirmed;
    return confirmed.has_value();
}

void MainWindow::fetchFilterKeywords() {
    m_session->fetchClicked();
}

// The session is closed first and the event is accepted in any case, so a run in progress does not
// keep the window open.
void MainWindow::closeEvent(QCloseEvent* event) {
    m_session->close();
    event->accept();
}

void MainWindow::enableControl(Control control, bool enabled) {
    switch (control) {
    case Control::FetchButton:
        m_fetchButton->setEnabled(enabled);
        break;
    case Control::StopCommand:
        m_stopAction->setEnabled(enabled);
        break;
    }
}

void MainWindow::showShopType(int selection) {
    // The combo box tells the port of the change.
    m_shopTypeCombo->setCurrentIndex(selection);
}

void MainWindow::showSortIndicator(int column, listtools::SortOrder order) {
    QHeaderView* header = m_resultsView->horizontalHeader();
    // A negative column means unsorted: the arrow is hidden, while the header keeps its last
    // column and order unseen.
    if (column < 0) {
        header->setSortIndicatorShown(false);
        return;
    }
    // Set after the header's own handling of the click, which would otherwise pick the order.
    // QHeaderView draws Qt::AscendingOrder as an arrow pointing down (its styles' SortDown), so
    // an ascending sort is given as the order that draws the arrow up.
    header->setSortIndicatorShown(true);
    // An ascending sort of column 2 is passed as (2, Qt::DescendingOrder). As the view's own
    // sorting is off, this moves the arrow and leaves the rows alone.
    header->setSortIndicator(column,
                             order == listtools::SortOrder::Ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void MainWindow::showProgress(double doneShare, const std::string& text) {
    m_runProgress->showProgress(doneShare, fromCoreText(text));
}

void MainWindow::hideProgress() {
    m_runProgress->runOver();
}

void MainWindow::showNotice(const std::vector<std::string>& lines) {
    m_runFailures->show(lines);
}

void MainWindow::hideNotice() {
    m_runFailures->hide();
}

void MainWindow::showHistory() {
    m_history->openDialog();
}

void MainWindow::clearNewLinks() {
    m_resultsTable->clearNewLinks();
}

void MainWindow::addNewLinks(const std::vector<std::string>& links) {
    m_resultsTable->addNewLinks(links);
}

void MainWindow::showRowMarks(const windowcore::RowMarks& marks) {
    m_resultsTable->showRowMarks(marks);
}

// Anything but Progress gets the after-run timer, so a third Timer value needs its own branch here
// and its own timeout connection in the constructor.
QTimer& MainWindow::timer(Timer which) {
    return which == Timer::Progress ? m_progressTimer : m_afterRunTimer;
}

// The timers are not single-shot: one keeps firing until stopTimer(). Starting a timer that is
// already running restarts it with the new interval.
void MainWindow::startTimer(Timer which, int intervalMs) {
    timer(which).start(intervalMs);
}

void MainWindow::stopTimer(Timer which) {
    timer(which).stop();
}

void MainWindow::post(std::function<void()> call) {
    // Dropped with the window if it is gone first.
    postQueuedCall(this, std::move(call));
}

} // namespace qtwindow

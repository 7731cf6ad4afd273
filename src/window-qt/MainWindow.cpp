#include "window-qt/MainWindow.h"

#include <cstdlib>
#include <limits>
#include <system_error>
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
#include "window-qt/ResultsModel.h"
#include "window-qt/ResultsTableMenu.h"
#include "window-qt/RunFailureNotice.h"
#include "window-qt/RunProgressBar.h"
#include "window-qt/AboutBox.h"
#include "window-qt/SaveDialog.h"
#include "window-qt/SettingsDialog.h"
#include "window-qt/StatusBar.h"
#include "window-qt/WindowHistory.h"
#include "collector/CollectionRun.h"
#include "listtools/FilterKeywords.h"
#include "listtools/Filters.h"
#include "listtools/KeywordFilter.h"
#include "window-core/SaveFlows.h"
#include "listtools/StartUpStatus.h"
#include "results/WindowTexts.h"
#include "settings/SettingsFile.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "web/Transfer.h"
#include "window-core/TitleOrder.h"
#include "window-core/WindowLayout.h"

namespace app {

using results::Box;

namespace {

QRect qtRect(const windowcore::Rect& place) {
    return QRect(place.left, place.top, place.width, place.height);
}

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
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* addLineEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return edit;
}

QPlainTextEdit* addTextBox(QWidget* parent, const windowcore::ControlLayout& control) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(control.verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setTabChangesFocus(true);
    return edit;
}

QPushButton* addButton(QWidget* parent, const windowcore::ControlLayout& control) {
    auto* button = new QPushButton(fromCoreText(control.caption), parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QComboBox* addComboBox(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    for (const std::string& entry : windowcore::shopEntries())
        combo->addItem(fromCoreText(entry));
    combo->setCurrentIndex(0);
    return combo;
}

} // namespace

MainWindow::MainWindow(AppState& state, std::filesystem::path programDirectory, std::string keywordBaseUrl,
                       std::string searchBaseUrl, QWidget* parent)
    : QWidget(parent), m_state(state), m_programDirectory(std::move(programDirectory)) {
    m_defaultSettings = settings::defaults();
    m_defaultSettings.platform = {std::move(searchBaseUrl), std::move(keywordBaseUrl)};
    m_settings = m_defaultSettings;
    setWindowTitle(fromCoreText(results::windowTitle()));
    // The installed icon (hicolor's kestrava.svg), else the same SVG built in.
    setWindowIcon(QIcon::fromTheme(QStringLiteral("kestrava"), QIcon(QStringLiteral(":/kestrava.svg"))));
    // Fixed border: title, system menu, minimise and close, but no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    const windowcore::Colour caption = windowcore::kGroupCaptionColour;
    setStyleSheet(QStringLiteral("QGroupBox::title { color: %1; }")
                      .arg(QColor(caption.red, caption.green, caption.blue).name(QColor::HexRgb).toUpper()));
    buildMenuBar();
    // The client area keeps its size; the window grows by the menu bar above it.
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("clientArea"));
    m_clientArea->setGeometry(0, m_menuBar->height(), kWidth, kHeight);
    setFixedSize(kWidth, m_menuBar->height() + kHeight);
    buildLayout();

    m_port = std::make_unique<MainWindowPort>(*this);
    watchBoxes();
    m_run = std::make_unique<collector::CollectionRun>(*m_port, m_state.collector, m_state.snapshot, m_programDirectory,
                                                       m_settings.platform.searchBase);
    m_resultsTableMenu = new ResultsTableMenu(*m_resultsView, *m_port, m_programDirectory, this);
    m_history = new WindowHistory(*this, m_state.snapshot, m_programDirectory, this);
    m_run->addObserver(m_history->observer());
    m_menuBar->addMenu(m_history->menu());
    QAction* aboutAction = m_menuBar->addAction(fromCoreText(results::aboutMenuCaption()));
    aboutAction->setObjectName(QStringLiteral("aboutAction"));
    connect(aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    // The corner holds nothing else, and no control of the client area moves for it.
    m_runProgress = new RunProgressBar([this] { return m_run->running(); }, m_menuBar);
    m_runProgress->setMaximumHeight(m_menuBar->height() - 2);
    m_menuBar->setCornerWidget(m_runProgress, Qt::TopRightCorner);
    m_run->addObserver(m_runProgress->observer());
    const auto closing = [this] { return m_port->stopRequested(); };
    m_runFailures = new RunFailureNotice(*this, closing, this);
    m_run->addObserver(m_runFailures->observer());

    connect(m_startButton, &QPushButton::clicked, this, &MainWindow::startCollection);
    connect(m_exportButton, &QPushButton::clicked, this, &MainWindow::exportLinks);
    connect(m_commissionFilterButton, &QPushButton::clicked, this, &MainWindow::runCommissionFilter);
    connect(m_expenditureFilterButton, &QPushButton::clicked, this, &MainWindow::runExpenditureFilter);
    connect(m_fetchButton, &QPushButton::clicked, this, &MainWindow::fetchFilterKeywords);
    connect(m_keywordFilterButton, &QPushButton::clicked, this, &MainWindow::runKeywordFilter);
    connect(m_resultsView->horizontalHeader(), &QHeaderView::sectionClicked, this, &MainWindow::sortByColumn);
}

MainWindow::~MainWindow() {
    shutDown();
}

void MainWindow::buildMenuBar() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    m_menuBar->setNativeMenuBar(false);
    QAction* settingsAction = m_menuBar->addAction(fromCoreText(results::settingsMenuCaption()));
    settingsAction->setObjectName(QStringLiteral("settingsAction"));
    connect(settingsAction, &QAction::triggered, this, &MainWindow::editSettings);
    // Further menus go after 设置… here; the bar's right corner holds the run's progress.
    m_menuBar->setGeometry(0, 0, kWidth, m_menuBar->sizeHint().height());
}

void MainWindow::buildLayout() {
    // Every control from the one layout table, in its order; each group box before what it holds.
    std::vector<QWidget*> built;
    for (const windowcore::ControlLayout& control : windowcore::layout()) {
        QWidget* parent = control.group >= 0 ? built[static_cast<std::size_t>(control.group)] : m_clientArea;
        QWidget* widget = nullptr;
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
        if (control.kind == windowcore::ControlKind::StatusBar)
            widget->setGeometry(0, control.place.top - StatusBar::kHeight, control.place.width, StatusBar::kHeight);
        else
            widget->setGeometry(qtRect(control.place));
        if (control.box)
            m_boxes[static_cast<std::size_t>(*control.box)] = widget;
        if (control.action != windowcore::Action::None)
            m_buttons[static_cast<std::size_t>(control.action)] = qobject_cast<QPushButton*>(widget);
        built.push_back(widget);
    }
    m_startButton = m_buttons[static_cast<std::size_t>(windowcore::Action::StartCollection)];
    m_exportButton = m_buttons[static_cast<std::size_t>(windowcore::Action::ExportLinks)];
    m_commissionFilterButton = m_buttons[static_cast<std::size_t>(windowcore::Action::CommissionFilter)];
    m_expenditureFilterButton = m_buttons[static_cast<std::size_t>(windowcore::Action::ExpenditureFilter)];
    m_keywordFilterButton = m_buttons[static_cast<std::size_t>(windowcore::Action::KeywordFilter)];
    m_fetchButton = m_buttons[static_cast<std::size_t>(windowcore::Action::FetchFilterKeywords)];

    m_saveDialog = new SaveDialog(this, windowcore::Export::Links);

    for (int box = 0; box < results::kBoxCount; ++box)
        setBoxText(static_cast<Box>(box), results::initialBoxText(static_cast<Box>(box)));
}

// The results list: ten left-aligned columns in a fixed order. A header click sorts the list
// itself (sortByColumn), not a view of it, so exports and copies write the rows as shown.
QTableView* MainWindow::buildResultsList(QWidget* parent) {
    m_resultsModel = new ResultsModel(this);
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
    m_resultsView->setModel(m_resultsModel);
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
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(QFontMetrics(listFont).height() + 4);
    return m_resultsView;
}

void MainWindow::watchBoxes() {
    for (std::size_t index = 0; index < m_boxes.size(); ++index) {
        const auto box = static_cast<Box>(index);
        auto remember = [this, box] { m_port->rememberBox(box, boxText(box)); };
        if (auto* line = qobject_cast<QLineEdit*>(m_boxes[index]))
            connect(line, &QLineEdit::textChanged, this, remember);
        else if (auto* lines = qobject_cast<QPlainTextEdit*>(m_boxes[index]))
            connect(lines, &QPlainTextEdit::textChanged, this, remember);
        remember();
    }
    auto rememberSelection = [this] { m_port->rememberShopTypeSelection(m_shopTypeCombo->currentIndex()); };
    connect(m_shopTypeCombo, &QComboBox::currentIndexChanged, this, rememberSelection);
    rememberSelection();
}

void MainWindow::startUp() {
    show();
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    results::WindowPort& window = port();
    window.setStatusText(0, text::gbk("初始化......"));
    window.setStatusText(1, text::gbk("正在初始化界面"));
    const listtools::LoadOutcome loaded = listtools::loadFilterKeywords(window, m_programDirectory);
    window.setStatusText(1, text::gbk("过滤关键词加载完成！"));
    window.setStatusText(0, text::gbk("程序初始化完成"));
    window.setStatusText(1, text::gbk("界面初始化完成，请放心使用！"));
    // What went wrong stays in sight in place of the all-clear.
    const std::string problems = listtools::startUpProblemStatus(readSettings(), m_userFolderUnavailable,
                                                                 loaded == listtools::LoadOutcome::Unreadable);
    if (!problems.empty())
        window.setStatusText(0, problems);
}

void MainWindow::setUserFolderUnavailable(bool unavailable) {
    m_userFolderUnavailable = unavailable;
}

std::optional<settings::FileProblem> MainWindow::readSettings() {
    const settings::FileReading reading =
        settings::readSettingsFile(settings::settingsFile(m_programDirectory), m_defaultSettings);
    settings::Settings values = reading.values;
    if (const char* password = std::getenv(settings::kProxyPasswordVariable))
        values.proxy.password = text::utf8ToGbk(password);
    applySettings(values);
    return reading.problem;
}

void MainWindow::applySettings(const settings::Settings& values) {
    m_settings = values;
    // A run in progress keeps what it started with; the next one takes these.
    m_run->setConnection(m_settings.platform.searchBase, m_settings.pace, m_settings.proxy);
    m_history->applySettings(m_settings.history);
}

void MainWindow::setSettingsDialogDriver(SettingsDialogDriver driver) {
    m_settingsDialogDriver = std::move(driver);
}

void MainWindow::showAbout() {
    showAboutBox(this, m_settings);
}

void MainWindow::editSettings() {
    SettingsDialog dialog(m_settings, this);
    const int result = m_settingsDialogDriver ? m_settingsDialogDriver(dialog) : dialog.exec();
    if (result != QDialog::Accepted || !dialog.valid())
        return;
    const settings::Settings values = dialog.values();
    if (!settings::saveSettingsFile(settings::settingsFile(m_programDirectory), values))
        port().setStatusText(0, listtools::settingsNotSavedStatus());
    applySettings(values);
}

results::WindowPort& MainWindow::port() {
    return *m_port;
}

ResultsModel& MainWindow::resultsModel() {
    return *m_resultsModel;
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
    return m_run->running();
}

QWidget* MainWindow::boxWidget(Box box) const {
    const auto index = static_cast<std::size_t>(box);
    return index < m_boxes.size() ? m_boxes[index] : nullptr;
}

std::string MainWindow::boxText(Box box) const {
    QWidget* widget = boxWidget(box);
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return toCoreText(line->text());
    if (auto* lines = qobject_cast<QPlainTextEdit*>(widget))
        return toCoreText(lines->toPlainText());
    return {};
}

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

void MainWindow::setStatusText(int part, const std::string& text, StatusBar::Paint paint) {
    m_statusBar->setPartText(part, fromCoreText(text), paint);
}

QString MainWindow::statusText(int part) const {
    return m_statusBar->partText(part);
}

void MainWindow::setSaveDialogDriver(SaveDialogDriver driver) {
    m_saveDialog->setDriver(std::move(driver));
}

bool MainWindow::runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    const std::optional<std::filesystem::path> confirmed = m_linkExport.ask(*m_saveDialog, startFolder);
    if (confirmed)
        chosen = *confirmed;
    return confirmed.has_value();
}

void MainWindow::startCollection() {
    if (m_run->running()) {
        m_run->start();
        return;
    }
    m_history->runStarting();
    // The run empties the list and appends its rows in the order they come: no sort holds.
    m_sortColumn = -1;
    m_resultsView->horizontalHeader()->setSortIndicatorShown(false);
    // Before the worker exists, so the bar hears its first keyword.
    m_runProgress->runStarting();
    m_runFailures->runStarting();
    m_run->start();
    if (!m_run->running())
        m_runProgress->runOver();
}

void MainWindow::exportLinks() {
    windowcore::exportLinks(port(), m_programDirectory);
}

void MainWindow::runCommissionFilter() {
    listtools::runFilter(port(), m_state.snapshot, listtools::FilterKind::Commission);
}

void MainWindow::runExpenditureFilter() {
    listtools::runFilter(port(), m_state.snapshot, listtools::FilterKind::Expenditure);
}

void MainWindow::runKeywordFilter() {
    listtools::runKeywordFilter(port(), m_state.snapshot);
}

// The sort reorders the list itself, once per click. Rows a run appends afterwards land at the
// end, in the order they come (the page reading only ever appends, and 序号 is the position a
// row was appended at); the next click sorts them in. A new run empties the list and forgets
// the sort (startCollection).
void MainWindow::sortByColumn(int column) {
    using listtools::SortOrder;
    const SortOrder order = listtools::orderForHeaderClick(column, m_sortColumn, m_sortOrder);
    const listtools::TextRanking ranking =
        column == results::kTitleColumn ? listtools::TextRanking(windowcore::rankTitles) : listtools::TextRanking();
    if (!port().withList(
            [&](results::ResultsList& list) { listtools::sortRows(list, m_state.snapshot, column, order, ranking); }))
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Set after the header's own handling of the click, which would otherwise pick the order.
    QHeaderView* header = m_resultsView->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, order == SortOrder::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void MainWindow::fetchFilterKeywords() {
    if (m_fetching || m_port->stopRequested())
        return;
    m_fetching = true;
    m_fetchButton->setEnabled(false);
    listtools::beginFilterKeywordFetch(port());

    // The download runs on a helper thread and its end comes back as a queued call, so this
    // handler returns at once and nothing waits inside it; the disabled button keeps a second
    // fetch from starting meanwhile.
    m_fetchAbort = false;
    m_fetchAnswer = {};
    try {
        m_fetchHelper = std::thread([this, keywordBase = m_settings.platform.keywordBase, proxy = m_settings.proxy] {
            web::ScopedAbortFlag abortFlag(&m_fetchAbort);
            m_fetchAnswer = listtools::downloadFilterKeywords(keywordBase, proxy);
            postQueuedCall(this, [this] { finishFilterKeywordFetch(); });
        });
    } catch (const std::system_error&) {
        // No helper: the fetch ends as a failed request.
        finishFilterKeywordFetch();
    }
}

void MainWindow::finishFilterKeywordFetch() {
    if (!m_fetching)
        return;
    // The helper has handed its answer over; joining is immediate.
    if (m_fetchHelper.joinable())
        m_fetchHelper.join();
    m_fetching = false;
    m_fetchButton->setEnabled(true);
    // After a close the download was aborted, and the window no longer shows anything.
    if (m_port->stopRequested())
        return;
    listtools::finishFilterKeywordFetch(port(), m_programDirectory, m_fetchAnswer);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    shutDown();
    event->accept();
}

void MainWindow::shutDown() {
    // Release calls the worker is blocked in, then abort its request and wait for it; after
    // this nothing touches the widgets from another thread.
    m_port->beginShutdown();
    m_fetchAbort = true;
    // The helper's queued end, if already posted, finds the window closing and does nothing
    // (or is dropped with the window).
    if (m_fetchHelper.joinable())
        m_fetchHelper.join();
    m_run->stop();
    m_runProgress->runOver();
    // After the run's end is handed to the recorder: it is written if the file is free now.
    m_history->shutDown();
}

} // namespace app

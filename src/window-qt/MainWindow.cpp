#include "window-qt/MainWindow.h"

#include <limits>
#include <vector>

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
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
#include "window-qt/SaveDialog.h"
#include "window-qt/SettingsDialog.h"
#include "window-qt/StatusBar.h"
#include "window-qt/TitleOrder.h"
#include "window-qt/WindowHistory.h"
#include "results/WindowTexts.h"

namespace app {

using results::Box;

namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

QGroupBox* addGroupBox(QWidget* parent, const char* name, QRect place, const char* caption) {
    auto* box = new QGroupBox(utf8(caption), parent);
    box->setObjectName(utf8(name));
    box->setGeometry(place);
    return box;
}

QLabel* addLabel(QWidget* parent, const char* name, QRect place, const char* caption, Qt::Alignment horizontal) {
    auto* label = new QLabel(utf8(caption), parent);
    label->setObjectName(utf8(name));
    label->setGeometry(place);
    label->setAlignment(horizontal | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* addLineEdit(QWidget* parent, const char* name, QRect place) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(utf8(name));
    edit->setGeometry(place);
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return edit;
}

QPlainTextEdit* addTextBox(QWidget* parent, const char* name, QRect place, Qt::ScrollBarPolicy verticalScrollBar) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(utf8(name));
    edit->setGeometry(place);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(verticalScrollBar);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setTabChangesFocus(true);
    return edit;
}

QPushButton* addButton(QWidget* parent, const char* name, QRect place, const char* caption) {
    auto* button = new QPushButton(utf8(caption), parent);
    button->setObjectName(utf8(name));
    button->setGeometry(place);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

MainWindow::MainWindow(AppState& state, std::filesystem::path programDirectory, std::string keywordBaseUrl,
                       std::string searchBaseUrl, QWidget* parent)
    : QWidget(parent), m_state(state), m_programDirectory(std::move(programDirectory)) {
    setWindowTitle(fromCoreText(results::windowTitle()));
    // Fixed border: title, system menu, minimise and close, but no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setStyleSheet(QStringLiteral("QGroupBox::title { color: #0000FF; }"));
    buildMenuBar();
    // The client area keeps its size; the window grows by the menu bar above it.
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("clientArea"));
    m_clientArea->setGeometry(0, m_menuBar->height(), kWidth, kHeight);
    setFixedSize(kWidth, m_menuBar->height() + kHeight);
    buildLayout();

    m_port = std::make_unique<MainWindowPort>(*this);
    watchBoxes();
    // The corner holds nothing else, and no control of the client area moves for it.
    m_runProgress = new RunProgressBar(m_menuBar);
    m_runProgress->setMaximumHeight(m_menuBar->height() - 2);
    m_menuBar->setCornerWidget(m_runProgress, Qt::TopRightCorner);
    m_runFailures = new RunFailureNotice(*this, this);
    // Off until a run starts; the 历史 menu goes before it.
    m_stopAction = m_menuBar->addAction(fromCoreText(results::stopMenuCaption()));
    m_stopAction->setObjectName(QStringLiteral("stopAction"));
    m_stopAction->setEnabled(false);
    connect(m_stopAction, &QAction::triggered, this, [this] { m_session->stopClicked(); });
    m_session = std::make_unique<windowcore::WindowSession>(static_cast<WindowView&>(*this), m_state.collector,
                                                            m_state.snapshot, m_programDirectory,
                                                            settings::Addresses{searchBaseUrl, keywordBaseUrl});
    m_resultsTableMenu = new ResultsTableMenu(*m_resultsView, *m_port, m_programDirectory, this);
    m_history = new WindowHistory(*this, m_session->recording(), m_state.snapshot, this);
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
    connect(m_resultsView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_session->headerClicked(column); });
}

MainWindow::~MainWindow() {
    m_session->close();
}

void MainWindow::buildMenuBar() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    m_menuBar->setNativeMenuBar(false);
    QAction* settingsAction = m_menuBar->addAction(fromCoreText(results::settingsMenuCaption()));
    settingsAction->setObjectName(QStringLiteral("settingsAction"));
    connect(settingsAction, &QAction::triggered, this, [this] { m_session->settingsClicked(); });
    // Further menus go after 设置… here; the bar's right corner holds the run's progress.
    m_menuBar->setGeometry(0, 0, kWidth, m_menuBar->sizeHint().height());
}

void MainWindow::buildLayout() {
    QWidget* client = m_clientArea;
    // 过滤设置: the two list filters.
    QGroupBox* filters = addGroupBox(client, "分组框_过滤1", {8, 8, 272, 80}, "过滤设置");
    m_boxes[size_t(Box::CommissionLow)] = addLineEdit(filters, "编辑框_高佣金过滤1", {8, 16, 72, 24});
    addLabel(filters, "标签7", {88, 16, 16, 24}, "--", Qt::AlignLeft);
    m_boxes[size_t(Box::CommissionHigh)] = addLineEdit(filters, "编辑框_高佣金过滤2", {112, 16, 72, 24});
    m_commissionFilterButton = addButton(filters, "按钮_高佣金过滤", {192, 16, 72, 24}, "佣金过滤");
    m_boxes[size_t(Box::ExpenditureLow)] = addLineEdit(filters, "编辑框_高佣金过滤3", {8, 48, 72, 24});
    addLabel(filters, "标签1", {88, 48, 16, 24}, "--", Qt::AlignLeft);
    m_boxes[size_t(Box::ExpenditureHigh)] = addLineEdit(filters, "编辑框_高佣金过滤4", {112, 48, 72, 24});
    m_expenditureFilterButton = addButton(filters, "按钮_高佣支出过滤", {192, 48, 72, 24}, "支出过滤");

    // 采集设置: the collection criteria.
    QGroupBox* settings = addGroupBox(client, "分组框5", {8, 96, 272, 176}, "采集设置");
    addLabel(settings, "标签21", {8, 16, 48, 24}, "佣金比例", Qt::AlignRight);
    m_boxes[size_t(Box::RateLow)] = addLineEdit(settings, "编辑框_佣金比例低", {64, 16, 64, 24});
    addLabel(settings, "标签20", {136, 16, 24, 24}, "% --", Qt::AlignHCenter);
    m_boxes[size_t(Box::RateHigh)] = addLineEdit(settings, "编辑框_佣金比例高", {176, 16, 64, 24});
    addLabel(settings, "标签19", {248, 16, 8, 24}, "%", Qt::AlignHCenter);
    addLabel(settings, "标签18", {8, 48, 48, 24}, "月销量", Qt::AlignRight);
    m_boxes[size_t(Box::MonthlySales)] = addLineEdit(settings, "编辑框_月销量", {64, 48, 64, 24});
    addLabel(settings, "标签14", {144, 48, 24, 24}, "页数", Qt::AlignLeft);
    m_boxes[size_t(Box::PagesPerKeyword)] = addLineEdit(settings, "编辑框_高佣页数", {176, 48, 80, 24});
    addLabel(settings, "标签10", {8, 80, 120, 24}, "采集活动剩余天数大于", Qt::AlignRight);
    m_boxes[size_t(Box::DaysLeft)] = addLineEdit(settings, "编辑框_高佣金过滤5", {136, 80, 64, 24});
    addLabel(settings, "标签13", {208, 80, 48, 24}, "天的宝贝", Qt::AlignRight);
    addLabel(settings, "标签17", {8, 112, 48, 24}, "价格范围", Qt::AlignRight);
    m_boxes[size_t(Box::PriceLow)] = addLineEdit(settings, "编辑框_高佣价格小", {64, 112, 72, 24});
    addLabel(settings, "标签16", {144, 112, 16, 24}, "--", Qt::AlignLeft);
    m_boxes[size_t(Box::PriceHigh)] = addLineEdit(settings, "编辑框_高佣价格大", {168, 112, 88, 24});
    addLabel(settings, "标签12", {8, 144, 48, 24}, "采集范围", Qt::AlignRight);
    m_shopTypeCombo = new QComboBox(settings);
    m_shopTypeCombo->setObjectName(utf8("组合框1"));
    m_shopTypeCombo->setGeometry(64, 144, 192, 20);
    m_shopTypeCombo->setEditable(false);
    m_shopTypeCombo->addItems({utf8("所有宝贝"), utf8("淘宝"), utf8("天猫")});
    m_shopTypeCombo->setCurrentIndex(0);

    // 过滤关键词: the filter keyword list.
    QGroupBox* keywords = addGroupBox(client, "分组框7", {8, 280, 272, 144}, "过滤关键词");
    m_boxes[size_t(Box::FilterKeywords)] =
        addTextBox(keywords, "编辑框_高佣过滤关键词", {8, 16, 248, 88}, Qt::ScrollBarAlwaysOn);
    m_keywordFilterButton = addButton(keywords, "按钮_高佣关键词过滤", {40, 112, 72, 24}, "关键词过滤");
    m_fetchButton = addButton(keywords, "按钮_高佣在线获取", {144, 112, 72, 24}, "在线获取");

    // 采集关键词: the search keywords, one per line.
    QGroupBox* search = addGroupBox(client, "分组框6", {8, 432, 272, 144}, "采集关键词");
    m_boxes[size_t(Box::SearchKeywords)] =
        addTextBox(search, "编辑框_高佣关键词", {8, 16, 248, 112}, Qt::ScrollBarAlwaysOff);

    // The results list: ten left-aligned columns in a fixed order. A header click sorts the list
    // itself (sortByColumn), not a view of it, so exports and copies write the rows as shown.
    m_resultsModel = new ResultsModel(this);
    m_resultsView = new QTableView(client);
    m_resultsView->setObjectName(utf8("超级列表框_高佣采集宝贝"));
    m_resultsView->setGeometry(288, 16, 952, 600);
    QFont listFont = m_resultsView->font();
    listFont.setPixelSize(14);
    listFont.setWeight(QFont::Normal);
    m_resultsView->setFont(listFont);
    QPalette listPalette = m_resultsView->palette();
    listPalette.setColor(QPalette::Base, Qt::white);
    listPalette.setColor(QPalette::Text, Qt::black);
    // The selection shows only while the list has the focus.
    listPalette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    listPalette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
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
        header->resizeSection(column, ResultsModel::columnWidth(column));
    // Uniform rows: the view never measures a row, which keeps 100,000 rows cheap.
    QHeaderView* rows = m_resultsView->verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(QFontMetrics(listFont).height() + 4);

    m_startButton = addButton(client, "按钮_高佣开始采集", {40, 592, 72, 24}, "开始采集");
    m_exportButton = addButton(client, "按钮_高佣导出网址", {152, 592, 72, 24}, "导出网址");

    m_saveDialog = new SaveDialog(this);

    m_statusBar = new StatusBar(client);
    m_statusBar->setObjectName(utf8("状态条1"));
    m_statusBar->setGeometry(0, kHeight - StatusBar::kHeight, kWidth, StatusBar::kHeight);

    for (int box = 0; box < results::kBoxCount; ++box)
        setBoxText(static_cast<Box>(box), results::initialBoxText(static_cast<Box>(box)));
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
    m_session->startUp(m_userFolderUnavailable);
}

void MainWindow::setUserFolderUnavailable(bool unavailable) {
    m_userFolderUnavailable = unavailable;
}

void MainWindow::setSettingsDialogDriver(SettingsDialogDriver driver) {
    m_settingsDialogDriver = std::move(driver);
}

void MainWindow::showAbout() {
    // 关于 is the session's to open (aboutClicked); the box is the window's.
    // Not modal: a run goes on filling the list while the box is open.
    auto* box = new QMessageBox(QMessageBox::Information, fromCoreText(results::aboutTitle()),
                                fromCoreText(results::aboutText()), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

std::optional<settings::Settings> MainWindow::askSettings(const settings::Settings& current) {
    SettingsDialog dialog(current, this);
    const int result = m_settingsDialogDriver ? m_settingsDialogDriver(dialog) : dialog.exec();
    if (result != QDialog::Accepted || !dialog.valid())
        return std::nullopt;
    return dialog.values();
}

results::WindowThreadPort& MainWindow::port() {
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
    return m_session->running();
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
    m_saveDialogDriver = std::move(driver);
}

bool MainWindow::runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    return m_saveDialog->choose(startFolder, chosen, m_saveDialogDriver);
}

void MainWindow::fetchFilterKeywords() {
    m_session->fetchClicked();
}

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

void MainWindow::showSortIndicator(int column, listtools::SortOrder order) {
    QHeaderView* header = m_resultsView->horizontalHeader();
    if (column < 0) {
        header->setSortIndicatorShown(false);
        return;
    }
    // Set after the header's own handling of the click, which would otherwise pick the order.
    // QHeaderView draws Qt::AscendingOrder as an arrow pointing down (its styles' SortDown), so
    // an ascending sort is given as the order that draws the arrow up.
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column,
                             order == listtools::SortOrder::Ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

listtools::TextRanking MainWindow::titleRanking() {
    return listtools::TextRanking(chineseTitleRanks);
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
    m_resultsModel->clearNewLinks();
}

void MainWindow::addNewLinks(const std::vector<std::string>& links) {
    m_resultsModel->addNewLinks(links);
}

QTimer& MainWindow::timer(Timer which) {
    return which == Timer::Progress ? m_progressTimer : m_afterRunTimer;
}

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

} // namespace app

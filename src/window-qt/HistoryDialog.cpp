/*
 * Shows the recorded runs in one table, with a second table for the comparison of runs, a third
 * for alerts and a message line between them. The widgets hold only the selection: each handler
 * passes the selected row numbers to m_model, then copies what the model now holds back into the
 * tables and the message. The constructor leaves the tables without rows, and refresh() has the
 * model read anew and redraws everything.
 */
#include "window-qt/HistoryDialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "window-qt/CoreText.h"
#include "history/HistoryTexts.h"
#include "listtools/TableActions.h"
#include "text/Codepage.h"

namespace qtwindow {
namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

QStringList fromCoreTexts(const std::vector<std::string>& texts) {
    QStringList shown;
    for (const std::string& text : texts)
        shown.push_back(fromCoreText(text));
    return shown;
}

// The captions fix the number of columns here; fill() later changes only the rows, so the cells of
// a row have to match the captions in number and order.
QTableWidget* addTable(QWidget* parent, const char* name, const QStringList& captions) {
    auto* table = new QTableWidget(0, static_cast<int>(captions.size()), parent);
    table->setObjectName(utf8(name));
    table->setHorizontalHeaderLabels(captions);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->setWordWrap(false);
    return table;
}

// The rows of cells, each column as wide as its cells need and at least `widths`.
void fill(QTableWidget* table, const std::vector<std::vector<std::string>>& rows, const std::vector<int>& widths) {
    // Rows beyond the new count go with their cells. In the rows that stay, setItem() deletes the
    // item it replaces, so no clearing is needed as long as each row brings a cell for each
    // column.
    table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < rows[row].size(); ++column)
            table->setItem(static_cast<int>(row), static_cast<int>(column),
                           new QTableWidgetItem(fromCoreText(rows[row][column])));
    // The fit to the contents has to come first, as it would undo the minimum widths: with a
    // minimum of 100, a column fitted to 60 is widened to 100 and one fitted to 140 stays.
    table->resizeColumnsToContents();
    for (std::size_t column = 0; column < widths.size(); ++column)
        if (table->columnWidth(static_cast<int>(column)) < widths[column])
            table->setColumnWidth(static_cast<int>(column), widths[column]);
}

QPushButton* addButton(QWidget* parent, const char* name, history::RecordsButton role) {
    auto* button = new QPushButton(fromCoreText(history::recordsButtonCaption(role)), parent);
    button->setObjectName(utf8(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in a
    // table would then click one of them.
    button->setAutoDefault(false);
    return button;
}

} // namespace

HistoryDialog::HistoryDialog(std::filesystem::path historyFile, std::filesystem::path programDirectory, LoadRun loadRun,
                             QWidget* parent)
    : QDialog(parent), m_model(std::move(historyFile), std::move(loadRun)),
      m_programDirectory(std::move(programDirectory)) {
    setObjectName(utf8("采集记录"));
    setWindowTitle(fromCoreText(history::recordsDialogTitle()));
    resize(900, 680);

    m_runsTable = addTable(this, "runsTable", fromCoreTexts(windowcore::HistoryDialogModel::runCaptions()));
    // Several runs can be marked at once here, which a comparison needs; the other two tables
    // allow a single row.
    m_runsTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_runsTable->horizontalHeader()->setStretchLastSection(true);

    m_diffTable = addTable(this, "diffTable", fromCoreTexts(windowcore::HistoryDialogModel::diffCaptions()));
    m_diffTable->setSelectionMode(QAbstractItemView::SingleSelection);

    m_alertsCaption = new QLabel(this);
    m_alertsCaption->setObjectName(utf8("alertsLabel"));
    // Without this a QLabel guesses the format, and a text that looks like markup would be
    // rendered instead of shown as it is.
    m_alertsCaption->setTextFormat(Qt::PlainText);
    m_alertsTable = addTable(this, "alertsTable", fromCoreTexts(windowcore::HistoryDialogModel::alertCaptions()));
    m_alertsTable->setSelectionMode(QAbstractItemView::SingleSelection);

    QPushButton* load = addButton(this, "loadButton", history::RecordsButton::Load);
    QPushButton* compare = addButton(this, "compareButton", history::RecordsButton::Compare);
    QPushButton* exportButton = addButton(this, "exportButton", history::RecordsButton::Export);
    QPushButton* close = addButton(this, "closeButton", history::RecordsButton::Close);
    m_message = new QLabel(this);
    m_message->setObjectName(utf8("messageLabel"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {load, compare, exportButton})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    // The stretch factors share out the height left over: 2 parts for the runs, 3 for the
    // comparison, 2 for the alerts.
    layout->addWidget(m_runsTable, 2);
    layout->addLayout(buttons);
    layout->addWidget(m_message);
    layout->addWidget(m_diffTable, 3);
    layout->addWidget(m_alertsCaption);
    layout->addWidget(m_alertsTable, 2);

    m_saveDialog = new SaveFileDialog(this, windowcore::Export::History);

    connect(load, &QPushButton::clicked, this, &HistoryDialog::loadSelectedRun);
    connect(compare, &QPushButton::clicked, this, &HistoryDialog::compareSelectedRuns);
    connect(exportButton, &QPushButton::clicked, this, &HistoryDialog::exportCsv);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The signal comes from the selection model, the same object refresh() silences while it
    // refills the table. The alerts are redrawn only when the model answers that the selection
    // changed what they show.
    connect(m_runsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_model.selectionChanged(selectedRows()))
            showAlerts();
    });
}

HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::setSaveDialogDriver(SaveFileDialog::Driver driver) {
    m_saveDialog->setDriver(std::move(driver));
}

QString HistoryDialog::message() const {
    return m_message->text();
}

void HistoryDialog::showMessage() {
    // The path as it is, also where GBK cannot hold a character of it.
    m_message->setText(fromCoreText(m_model.message()) + fromPath(m_model.messagePath()));
}

void HistoryDialog::showDiff() {
    fill(m_diffTable, m_model.diffRows(), windowcore::HistoryDialogModel::diffColumnWidths());
}

void HistoryDialog::showAlerts() {
    m_alertsCaption->setText(fromCoreText(m_model.alertsCaption()));
    fill(m_alertsTable, m_model.alertRows(), windowcore::HistoryDialogModel::alertColumnWidths());
}

QString HistoryDialog::alertsCaption() const {
    return m_alertsCaption->text();
}

// The model reads first, since the runs, comparison, alerts and message drawn below all come from
// it. `problem` is handed over as GBK, the form the model's texts have.
void HistoryDialog::refresh(const QString& problem) {
    m_model.refresh(toCoreText(problem));
    // Filling the runs table clears its selection; the model shows the last run's alerts then.
    const QSignalBlocker quiet(m_runsTable->selectionModel());
    fill(m_runsTable, m_model.runRows(), windowcore::HistoryDialogModel::runColumnWidths());
    showDiff();
    showAlerts();
    showMessage();
}

// Replaces the selection, adding the rows one at a time. The selection handler runs at each step:
// for rows 0 and 2 the model hears of {0} and then of {0, 2}.
void HistoryDialog::selectRuns(const std::vector<int>& tableRows) {
    m_runsTable->clearSelection();
    for (const int row : tableRows)
        m_runsTable->selectionModel()->select(m_runsTable->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Gives one number per fully selected row, empty without a selection. The order is the one Qt's
// selection holds, so callers can't count on top to bottom.
std::vector<int> HistoryDialog::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_runsTable->selectionModel()->selectedRows())
        rows.push_back(index.row());
    return rows;
}

void HistoryDialog::loadSelectedRun() {
    m_model.load(selectedRows());
    showMessage();
}

// The comparison table is refilled whatever compare() came to, so it and the message always show
// the same state of the model.
void HistoryDialog::compareSelectedRuns() {
    m_model.compare(selectedRows());
    showDiff();
    showMessage();
}

// The model goes along so that the message can be read from it afterwards, as with the other
// buttons; no table is redrawn.
void HistoryDialog::exportCsv() {
    windowcore::exportHistory(m_export, *m_saveDialog, m_model, selectedRows(), m_programDirectory);
    showMessage();
}

} // namespace qtwindow

#include "window-qt/HistoryDialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "window-qt/CoreText.h"
#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "history/RunComparison.h"
#include "history/RunDiff.h"
#include "listtools/TableActions.h"
#include "listtools/TableExport.h"
#include "os/WholeFile.h"
#include "results/RowStore.h"

namespace app {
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

void setRow(QTableWidget* table, int row, const QStringList& cells) {
    for (int column = 0; column < cells.size(); ++column)
        table->setItem(row, column, new QTableWidgetItem(cells[column]));
}

QPushButton* addButton(QWidget* parent, const char* name, history::RecordsButton role) {
    auto* button = new QPushButton(fromCoreText(history::recordsButtonCaption(role)), parent);
    button->setObjectName(utf8(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

HistoryDialog::HistoryDialog(std::filesystem::path historyFile, std::filesystem::path exportFolder, LoadRun loadRun,
                             QWidget* parent)
    : QDialog(parent), m_historyFile(std::move(historyFile)), m_exportFolder(std::move(exportFolder)),
      m_loadRun(std::move(loadRun)) {
    setObjectName(utf8("采集记录"));
    setWindowTitle(fromCoreText(history::recordsDialogTitle()));
    resize(900, 560);

    m_runsTable = addTable(this, "runsTable", fromCoreTexts(history::runTableCaptions()));
    m_runsTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_runsTable->horizontalHeader()->setStretchLastSection(true);

    m_diffTable = addTable(this, "diffTable", fromCoreTexts(history::diffCaptions()));
    m_diffTable->setSelectionMode(QAbstractItemView::SingleSelection);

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
    layout->addWidget(m_runsTable, 2);
    layout->addLayout(buttons);
    layout->addWidget(m_message);
    layout->addWidget(m_diffTable, 3);

    const listtools::TableFileType csv = listtools::tableFileTypes().front();
    m_saveDialog = new SaveDialog(this, fromCoreText(csv.caption), fromCoreText(csv.suffix),
                                  fromCoreText(history::recordsDialogTitle()));

    connect(load, &QPushButton::clicked, this, &HistoryDialog::loadSelectedRun);
    connect(compare, &QPushButton::clicked, this, &HistoryDialog::compareSelectedRuns);
    connect(exportButton, &QPushButton::clicked, this, &HistoryDialog::exportCsv);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::setSaveDialogDriver(SaveDialog::Driver driver) {
    m_saveDialogDriver = std::move(driver);
}

QString HistoryDialog::message() const {
    return m_message->text();
}

void HistoryDialog::say(const QString& text) {
    m_message->setText(text);
}

void HistoryDialog::refresh(const QString& problem) {
    m_runsTable->setRowCount(0);
    m_diffTable->setRowCount(0);
    m_diffShown = false;
    say(problem);
    // Opened afresh each time: the file may have been written by another program meanwhile.
    m_store = std::make_unique<history::HistoryStore>();
    const history::OpenOutcome opened = m_store->open(m_historyFile, false, history::OlderFiles::Refuse);
    if (!opened.opened()) {
        m_store.reset();
        say(problem.isEmpty() ? QString::fromStdString(opened.windowMessage) : problem);
        return;
    }
    const auto runs = m_store->runs();
    if (!runs) {
        say(fromCoreText(history::cannotReadText(m_store->lastError())));
        return;
    }
    m_runsTable->setRowCount(static_cast<int>(runs->size()));
    for (std::size_t i = 0; i < runs->size(); ++i) {
        const history::RunSummary& run = (*runs)[i];
        setRow(m_runsTable, static_cast<int>(i), fromCoreTexts(history::runTableCells(run)));
    }
    m_runsTable->resizeColumnsToContents();
}

void HistoryDialog::selectRuns(const std::vector<int>& tableRows) {
    m_runsTable->clearSelection();
    for (const int row : tableRows)
        m_runsTable->selectionModel()->select(m_runsTable->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

std::vector<std::int64_t> HistoryDialog::selectedRuns() const {
    std::vector<std::int64_t> runs;
    for (const QModelIndex& index : m_runsTable->selectionModel()->selectedRows())
        runs.push_back(m_runsTable->item(index.row(), 0)->text().toLongLong());
    std::sort(runs.begin(), runs.end());
    return runs;
}

void HistoryDialog::loadSelectedRun() {
    const std::vector<std::int64_t> runs = selectedRuns();
    if (runs.size() != 1 || !m_store) {
        say(fromCoreText(history::chooseOneRunText()));
        return;
    }
    auto rows = m_store->rows(runs.front());
    if (!rows) {
        say(fromCoreText(history::cannotReadText(m_store->lastError())));
        return;
    }
    const std::size_t count = rows->size();
    if (m_loadRun(runs.front(), std::move(*rows)))
        say(fromCoreText(history::loadedText(runs.front(), count)));
    else
        say(fromCoreText(history::loadWhileRunningText()));
}

void HistoryDialog::compareSelectedRuns() {
    const std::vector<std::int64_t> runs = selectedRuns();
    if (runs.size() != 2 || !m_store) {
        say(fromCoreText(history::chooseTwoRunsText()));
        return;
    }
    history::RunComparison comparison = history::compareRecordedRuns(*m_store, runs[0], runs[1]);
    m_diff = std::move(comparison.lines);
    m_diffShown = comparison.compared;
    m_diffTable->setRowCount(static_cast<int>(m_diff.size()));
    for (std::size_t i = 0; i < m_diff.size(); ++i)
        setRow(m_diffTable, static_cast<int>(i), fromCoreTexts(history::diffTableCells(m_diff[i])));
    m_diffTable->resizeColumnsToContents();
    say(fromCoreText(comparison.said));
}

void HistoryDialog::exportCsv() {
    std::string content;
    if (m_diffShown) {
        content = history::diffCsv(m_diff, false);
    } else {
        const std::vector<std::int64_t> runs = selectedRuns();
        if (runs.size() != 1 || !m_store) {
            say(fromCoreText(history::chooseRunOrCompareText()));
            return;
        }
        const auto rows = m_store->rows(runs.front());
        if (!rows) {
            say(fromCoreText(history::cannotReadText(m_store->lastError())));
            return;
        }
        results::RowStore list;
        for (const history::RecordedRow& row : *rows)
            list.appendFilledRow(row.cells);
        content = listtools::tableCsv(list, listtools::TableEncoding::Utf8WithBom);
    }
    std::filesystem::path chosen;
    if (!m_saveDialog->choose(m_exportFolder, chosen, m_saveDialogDriver))
        return;
    // The path as it is, also where GBK cannot hold a character of it.
    say(os::writeWholeFile(chosen, content) ? fromCoreText(history::exportedText({})) + fromPath(chosen)
                                            : fromCoreText(history::exportFailedText()));
}

} // namespace app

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
#include "history/RunDiff.h"
#include "history/RunListing.h"
#include "listtools/TableExport.h"
#include "os/WholeFile.h"
#include "results/RowStore.h"

namespace app {
namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

QString endCaption(history::RunEnd end) {
    switch (end) {
    case history::RunEnd::Normal:
        return utf8("正常结束");
    case history::RunEnd::Stopped:
        return utf8("已停止");
    case history::RunEnd::Interrupted:
        return utf8("被中断");
    case history::RunEnd::Running:
        break;
    }
    return utf8("进行中");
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

QPushButton* addButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(utf8(caption), parent);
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
    setWindowTitle(utf8("采集记录"));
    resize(900, 560);

    m_runsTable = addTable(
        this, "runsTable",
        {utf8("编号"), utf8("开始"), utf8("用时"), utf8("结束方式"), utf8("关键词"), utf8("保留"), utf8("新增")});
    m_runsTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_runsTable->horizontalHeader()->setStretchLastSection(true);

    QStringList diffCaptions;
    for (const std::string& caption : history::diffCaptions())
        diffCaptions.push_back(fromCoreText(caption));
    m_diffTable = addTable(this, "diffTable", diffCaptions);
    m_diffTable->setSelectionMode(QAbstractItemView::SingleSelection);

    QPushButton* load = addButton(this, "loadButton", "载入");
    QPushButton* compare = addButton(this, "compareButton", "比较");
    QPushButton* exportButton = addButton(this, "exportButton", "导出CSV");
    QPushButton* close = addButton(this, "closeButton", "关闭");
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

    m_saveDialog = new SaveDialog(this, utf8("CSV 表格（*.csv）"), utf8("csv"), utf8("采集记录"));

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
    const history::OpenOutcome opened = m_store->open(m_historyFile, false);
    if (!opened.opened()) {
        m_store.reset();
        say(problem.isEmpty() ? QString::fromStdString(opened.message) : problem);
        return;
    }
    const auto runs = m_store->runs();
    if (!runs) {
        say(QString::fromStdString("cannot read the history: " + m_store->lastError()));
        return;
    }
    m_runsTable->setRowCount(static_cast<int>(runs->size()));
    for (std::size_t i = 0; i < runs->size(); ++i) {
        const history::RunSummary& run = (*runs)[i];
        setRow(m_runsTable, static_cast<int>(i),
               {QString::number(run.number), QString::fromStdString(history::localTimeText(run.startedMs)),
                QString::fromStdString(history::durationText(run)), endCaption(run.end),
                fromCoreText(history::keywordsText(run, 40)), QString::number(run.rowsKept),
                QString::number(run.rowsNew)});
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
        say(utf8("请选择一个采集记录。"));
        return;
    }
    auto rows = m_store->rows(runs.front());
    if (!rows) {
        say(QString::fromStdString("cannot read the history: " + m_store->lastError()));
        return;
    }
    const auto count = static_cast<qulonglong>(rows->size());
    if (m_loadRun(runs.front(), std::move(*rows)))
        say(utf8("已载入第 %1 次采集的 %2 件宝贝。").arg(runs.front()).arg(count));
    else
        say(utf8("采集进行中，请在采集结束后载入。"));
}

void HistoryDialog::compareSelectedRuns() {
    const std::vector<std::int64_t> runs = selectedRuns();
    if (runs.size() != 2 || !m_store) {
        say(utf8("请选择两个采集记录进行比较。"));
        return;
    }
    const auto before = m_store->rows(runs[0]);
    const auto after = m_store->rows(runs[1]);
    if (!before || !after) {
        say(QString::fromStdString("cannot read the history: " + m_store->lastError()));
        return;
    }
    m_diff = history::diffRuns(*before, *after);
    m_diffShown = true;
    m_diffTable->setRowCount(static_cast<int>(m_diff.size()));
    for (std::size_t i = 0; i < m_diff.size(); ++i) {
        const history::DiffLine& line = m_diff[i];
        QStringList cells = {QString::fromUtf8(history::changeName(line.change)), fromCoreText(line.link),
                             fromCoreText(line.title)};
        for (const int column : history::kComparedColumns) {
            QString cell;
            for (const history::ColumnChange& changed : line.columns)
                if (changed.column == column)
                    cell = fromCoreText(changed.before) + utf8(" → ") + fromCoreText(changed.after);
            cells.push_back(cell);
        }
        setRow(m_diffTable, static_cast<int>(i), cells);
    }
    m_diffTable->resizeColumnsToContents();
    say(utf8("第 %1 次到第 %2 次采集：%3 处变化。")
            .arg(runs[0])
            .arg(runs[1])
            .arg(static_cast<qulonglong>(m_diff.size())));
}

void HistoryDialog::exportCsv() {
    std::string content;
    if (m_diffShown) {
        content = history::diffCsv(m_diff, false);
    } else {
        const std::vector<std::int64_t> runs = selectedRuns();
        if (runs.size() != 1 || !m_store) {
            say(utf8("请选择一个采集记录，或先比较两个。"));
            return;
        }
        const auto rows = m_store->rows(runs.front());
        if (!rows) {
            say(QString::fromStdString("cannot read the history: " + m_store->lastError()));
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
    say(os::writeWholeFile(chosen, content) ? utf8("已导出：") + fromPath(chosen) : utf8("导出失败！"));
}

} // namespace app

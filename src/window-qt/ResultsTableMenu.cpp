#include "window-qt/ResultsTableMenu.h"

#include <algorithm>

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

#include "window-qt/CoreText.h"
#include "listtools/SpreadsheetCell.h"
#include "listtools/TableExport.h"
#include "listtools/TableWorkbook.h"
#include "os/WholeFile.h"
#include "results/PackedRow.h"
#include "text/Codepage.h"

namespace app {

namespace {

QString fromGbk(const std::string& gbk) {
    const std::string utf8 = text::gbkToUtf8(gbk);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString spreadsheetCell(const QString& cell) {
    if (!cell.contains(QLatin1Char('\t')) && !cell.contains(QLatin1Char('\n')) && !cell.contains(QLatin1Char('\r')) &&
        !cell.contains(QLatin1Char('"')))
        return cell;
    QString quoted = cell;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

ResultsTableMenu::ResultsTableMenu(QTableView& view, results::WindowPort& window,
                                   std::filesystem::path programDirectory, QWidget* dialogParent)
    : QObject(&view), m_view(view), m_window(window), m_programDirectory(std::move(programDirectory)),
      m_linkOpener([](const QUrl& link) { return QDesktopServices::openUrl(link); }),
      m_menuDriver([](QMenu& menu, const QPoint& globalPosition) { menu.exec(globalPosition); }) {
    m_tableDialog = new SaveDialog(dialogParent,
                                   {{QStringLiteral("CSV 表格（*.csv）"), QStringLiteral("csv")},
                                    {QStringLiteral("Excel 工作簿（*.xlsx）"), QStringLiteral("xlsx")}},
                                   QStringLiteral("Tarnel导出表格"));
    m_tableDialog->setObjectName(QStringLiteral("tableExportDialog"));

    m_view.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_view, &QWidget::customContextMenuRequested, this, &ResultsTableMenu::showMenu);
    connect(&m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            openLink(index.row());
    });
    // The view's own Ctrl+C copies the current cell only; whole rows are caught before it.
    m_view.installEventFilter(this);
}

void ResultsTableMenu::setLinkOpener(LinkOpener opener) {
    m_linkOpener = std::move(opener);
}

void ResultsTableMenu::setMenuDriver(MenuDriver driver) {
    m_menuDriver = std::move(driver);
}

void ResultsTableMenu::setSaveDialogDriver(SaveDialog::Driver driver) {
    m_saveDialogDriver = std::move(driver);
}

std::vector<int> ResultsTableMenu::selectedRows() const {
    std::vector<int> rows;
    if (const QItemSelectionModel* selection = m_view.selectionModel())
        for (const QModelIndex& index : selection->selectedIndexes())
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QString ResultsTableMenu::cell(int row, int column) {
    std::string text;
    m_window.withList([&](results::ResultsList& list) { text = list.cellText(row, column); });
    return fromGbk(text);
}

void ResultsTableMenu::toClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void ResultsTableMenu::copyLink(int row) {
    toClipboard(cell(row, results::kLinkColumn));
}

void ResultsTableMenu::copyTitle(int row) {
    toClipboard(cell(row, results::kTitleColumn));
}

void ResultsTableMenu::copySelectedRows() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    QString text;
    if (m_window.withList([&](results::ResultsList& list) { text = tabSeparatedRows(list, rows); }))
        toClipboard(text);
}

bool ResultsTableMenu::openLink(int row) {
    const std::optional<QUrl> link = webLink(cell(row, results::kLinkColumn));
    if (link && m_linkOpener(*link))
        return true;
    m_window.setStatusText(0, text::gbk("打开链接失败！"));
    return false;
}

void ResultsTableMenu::exportTable() {
    std::filesystem::path chosen;
    if (!m_tableDialog->choose(m_programDirectory, chosen, m_saveDialogDriver))
        return;
    // The file type goes by the name's suffix, which the dialog adds from the type selected.
    const bool workbook =
        QFileInfo(fromPath(chosen)).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0;
    bool written = false;
    std::string content;
    if (!m_window.withList([&](results::ResultsList& list) {
            if (workbook)
                written = listtools::writeTableWorkbook(list, chosen);
            else
                content = listtools::tableCsv(list, listtools::TableEncoding::Utf8WithBom);
        }))
        return;
    // Written beside the target and renamed into place, so a failure never leaves half a file.
    if (!workbook)
        written = os::writeWholeFile(chosen, content);
    if (!written)
        m_window.setStatusText(0, text::gbk("导出表格失败！"));
}

QString ResultsTableMenu::tabSeparatedRows(const results::ResultsList& list, const std::vector<int>& rows) {
    QString text;
    for (const int row : rows) {
        const results::PackedRow cells = list.packedRow(row);
        if (!cells)
            continue;
        for (int column = 0; column < results::kColumnCount; ++column) {
            if (column > 0)
                text += QLatin1Char('\t');
            text += spreadsheetCell(fromGbk(listtools::formulaSafeCell(cells.cell(column))));
        }
        text += QLatin1Char('\n');
    }
    return text;
}

std::optional<QUrl> ResultsTableMenu::webLink(const QString& cell) {
    QString address = cell.trimmed();
    if (address.startsWith(QStringLiteral("//")))
        address.prepend(QStringLiteral("https:"));
    const QUrl link(address, QUrl::TolerantMode);
    const QString scheme = link.scheme().toLower();
    if (!link.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        link.host().isEmpty())
        return std::nullopt;
    return link;
}

bool ResultsTableMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_view && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            // Claimed at the override stage too, so no shortcut elsewhere in the window takes it.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                copySelectedRows();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ResultsTableMenu::showMenu(const QPoint& position) {
    const QModelIndex under = m_view.indexAt(position);
    const int row = under.isValid() ? under.row() : -1;

    QMenu menu(&m_view);
    menu.setObjectName(QStringLiteral("resultsTableMenu"));
    const auto add = [&](const char* name, const char* caption, bool enabled, auto&& work) {
        QAction* action = menu.addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromUtf8(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, work);
        return action;
    };
    add("copyLinkAction", "复制链接", row >= 0, [this, row] { copyLink(row); });
    add("copyTitleAction", "复制标题", row >= 0, [this, row] { copyTitle(row); });
    QAction* copyRows = add("copyRowsAction", "复制选中行", !selectedRows().empty(), [this] { copySelectedRows(); });
    copyRows->setShortcut(QKeySequence::Copy);
    copyRows->setShortcutVisibleInContextMenu(true);
    menu.addSeparator();
    add("openLinkAction", "在浏览器中打开链接", row >= 0, [this, row] { openLink(row); });
    menu.addSeparator();
    add("exportTableAction", "导出表格…", true, [this] { exportTable(); });

    m_menuDriver(menu, m_view.viewport()->mapToGlobal(position));
}

} // namespace app

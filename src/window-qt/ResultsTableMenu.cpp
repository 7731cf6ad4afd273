/*
 * Adds a context menu, a copy key and link opening by double-click to a table view. These ways in
 * lead to the same copy, open and export methods, which read the list through the window port and
 * turn its GBK text into QStrings. Which entries exist, their captions and when they are enabled
 * is asked of listtools, while posts and exports are handed to windowcore. Opening links, running
 * the menu and running the save dialogs go through functions that can be replaced.
 */
#include "window-qt/ResultsTableMenu.h"

#include <algorithm>

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

#include "window-qt/CoreText.h"
#include "listtools/TableActions.h"
#include "window-core/PostsActions.h"
#include "text/Codepage.h"

namespace qtwindow {

namespace {

// The size is passed along so that a zero byte inside the text does not end it early.
QString fromGbk(const std::string& gbk) {
    const std::string utf8 = text::gbkToUtf8(gbk);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The objectName of each menu entry, by listtools::TableAction.
const char* actionName(listtools::TableAction action) {
    // With no default here, a compiler can warn about an action that has no name yet.
    switch (action) {
    case listtools::TableAction::CopyLink:
        return "copyLinkAction";
    case listtools::TableAction::CopyTitle:
        return "copyTitleAction";
    case listtools::TableAction::CopyRows:
        return "copyRowsAction";
    case listtools::TableAction::CopyPosts:
        return "copyPostsAction";
    case listtools::TableAction::OpenLink:
        return "openLinkAction";
    case listtools::TableAction::ExportTable:
        return "exportTableAction";
    case listtools::TableAction::ExportPosts:
        return "exportPostsAction";
    }
    return "";
}

} // namespace

// The view is the QObject parent and deletes this menu with itself. The window is held by
// reference and must outlive it.
ResultsTableMenu::ResultsTableMenu(QTableView& view, results::WindowPort& window,
                                   std::filesystem::path programDirectory, QWidget* dialogParent)
    : QObject(&view), m_view(view), m_window(window), m_programDirectory(std::move(programDirectory)),
      m_linkOpener([](const QUrl& link) { return QDesktopServices::openUrl(link); }),
      m_menuDriver([](QMenu& menu, const QPoint& globalPosition) { menu.exec(globalPosition); }) {
    m_tableDialog = new SaveFileDialog(dialogParent, windowcore::Export::Table);
    m_tableDialog->setObjectName(QStringLiteral("tableExportDialog"));
    m_postsDialog = new SaveFileDialog(dialogParent, windowcore::Export::Posts);
    m_postsDialog->setObjectName(QStringLiteral("postsExportDialog"));

    // Under this policy the view emits customContextMenuRequested; without it showMenu() would not
    // be called.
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

void ResultsTableMenu::setSaveDialogDriver(SaveFileDialog::Driver driver) {
    // Copied for the first dialog and moved into the second; moving it first would leave the
    // second without a driver.
    m_tableDialog->setDriver(driver);
    m_postsDialog->setDriver(std::move(driver));
}

// The selection lists cells, not rows: two cells in row 5 and one in row 2 give 5, 5, 2 and end as
// 2, 5. Sorting must come first, since std::unique drops only neighbouring duplicates. A view
// without a model has no selection model and yields no rows.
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
    // The callback writes to a local, so withList() must be done with it on return. If it is not
    // run, the text stays empty.
    m_window.withList([&](results::ResultsList& list) { text = list.cellText(row, column); });
    return fromGbk(text);
}

void ResultsTableMenu::toClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// Copies the cell as it stands, without webLink()'s check, so text that openLink() refuses can
// still be copied.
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
    // The rows are read within one withList() call, and a false answer leaves the clipboard as it
    // was.
    if (m_window.withList([&](results::ResultsList& list) { text = tabSeparatedRows(list, rows); }))
        toClipboard(text);
}

bool ResultsTableMenu::openLink(int row) {
    const std::optional<QUrl> link = webLink(cell(row, results::kLinkColumn));
    // The opener is asked only when the cell holds a web address; a refused cell and a failed
    // opener end in the same status text.
    if (link && m_linkOpener(*link))
        return true;
    m_window.setStatusText(0, listtools::openLinkFailedStatus());
    return false;
}

void ResultsTableMenu::copySelectedPosts() {
    // Without a result neither the clipboard is touched nor postsMarked() emitted.
    if (const std::optional<std::string> posts =
            windowcore::postsToCopy(m_programDirectory, m_window, selectedRows(), nullptr, m_keywordOf)) {
        toClipboard(fromGbk(*posts));
        emit postsMarked();
    }
}

void ResultsTableMenu::exportPosts() {
    windowcore::exportPosts(m_postsExport, *m_postsDialog, m_window, m_programDirectory, selectedRows(), nullptr,
                            m_keywordOf);
    // Emitted however the export went, so listeners should read the marks again rather than count
    // on a change.
    emit postsMarked();
}

void ResultsTableMenu::exportTable() {
    windowcore::exportTable(m_tableExport, *m_tableDialog, m_window, m_programDirectory);
}

QString ResultsTableMenu::tabSeparatedRows(const results::ResultsList& list, const std::vector<int>& rows) {
    return fromGbk(listtools::tabSeparatedRows(list, rows));
}

std::optional<QUrl> ResultsTableMenu::webLink(const QString& cell) {
    const std::optional<std::string> link = listtools::webLink(toCoreText(cell));
    if (!link)
        return std::nullopt;
    // Tolerant mode lets QUrl mend small slips, such as a space in the address, instead of giving
    // an invalid URL.
    return QUrl(fromGbk(*link), QUrl::TolerantMode);
}

bool ResultsTableMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_view && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            // Claimed at the override stage too, so no shortcut elsewhere in the window takes it.
            event->accept();
            // One press of the key can arrive as an override and then as a key press; copying on
            // the latter alone keeps it to one copy. Answering true keeps both from the view's own
            // handling.
            if (event->type() == QEvent::KeyPress)
                copySelectedRows();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The row matters to the link and title entries. The others take the selection at the moment they
// run, or the whole table.
void ResultsTableMenu::perform(listtools::TableAction action, int row) {
    switch (action) {
    case listtools::TableAction::CopyLink:
        copyLink(row);
        break;
    case listtools::TableAction::CopyTitle:
        copyTitle(row);
        break;
    case listtools::TableAction::CopyRows:
        copySelectedRows();
        break;
    case listtools::TableAction::CopyPosts:
        copySelectedPosts();
        break;
    case listtools::TableAction::OpenLink:
        openLink(row);
        break;
    case listtools::TableAction::ExportTable:
        exportTable();
        break;
    case listtools::TableAction::ExportPosts:
        exportPosts();
        break;
    }
}

void ResultsTableMenu::showMenu(const QPoint& position) {
    // For a scrolling view the position is in viewport coordinates, which indexAt() expects and
    // which the viewport, not the view, must map to the screen below.
    const QModelIndex under = m_view.indexAt(position);
    const int row = under.isValid() ? under.row() : -1;

    // The menu lives on the stack and takes its actions with it, so the driver must not return
    // before the menu has closed.
    QMenu menu(&m_view);
    menu.setObjectName(QStringLiteral("resultsTableMenu"));
    const bool rowsSelected = !selectedRows().empty();
    for (const listtools::TableAction entry : listtools::kTableActions) {
        if (listtools::separatorBefore(entry))
            menu.addSeparator();
        QAction* action = menu.addAction(fromGbk(listtools::tableActionCaption(entry)));
        action->setObjectName(QString::fromUtf8(actionName(entry)));
        action->setEnabled(listtools::tableActionOffered(entry, row >= 0, rowsSelected));
        // Entry and row are captured by value because the action fires after this turn of the loop
        // is over.
        connect(action, &QAction::triggered, this, [this, entry, row] { perform(entry, row); });
        if (entry == listtools::TableAction::CopyRows) {
            // Shows the key beside the entry; with the menu closed this action does not exist and
            // eventFilter() catches the key.
            action->setShortcut(QKeySequence::Copy);
            action->setShortcutVisibleInContextMenu(true);
        }
    }

    m_menuDriver(menu, m_view.viewport()->mapToGlobal(position));
}

} // namespace qtwindow

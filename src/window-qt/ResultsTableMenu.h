#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QString>
#include <QUrl>

#include "window-qt/SaveFileDialog.h"
#include "listtools/TableActions.h"
#include "posts/PostsExport.h"
#include "results/ResultsList.h"
#include "results/WindowPort.h"

class QMenu;
class QTableView;
class QWidget;

namespace qtwindow {

/// What the results list offers beyond showing rows: a right-click menu (copy the link, copy
/// the title, copy the selected rows tab-separated, open the link in the browser, export the
/// whole table as CSV or an Excel workbook), Ctrl+C to copy the selected rows and a double-click to open a row's
/// link. It only reads the list, through the window's port; the list's rows, order and
/// numbering stay as they are. Used on the window's thread.
///
/// Failures are told in status bar part 0: "打开链接失败！" when a link is not a web address or
/// the browser cannot be started; the table export says how it went there too.
class ResultsTableMenu : public QObject {
    Q_OBJECT

public:
    /// Hands a web address to the browser; answers false when that failed.
    using LinkOpener = std::function<bool(const QUrl& link)>;
    /// Shows the menu at a global position and returns once it has closed.
    using MenuDriver = std::function<void(QMenu& menu, const QPoint& globalPosition)>;

    /// Works on `view` (the list 超级列表框_高佣采集宝贝) and reads its rows through `window`.
    /// The table export's save dialog opens in `programDirectory` as a child of `dialogParent`.
    ResultsTableMenu(QTableView& view, results::WindowPort& window, std::filesystem::path programDirectory,
                     QWidget* dialogParent);

    /// Defaults: QDesktopServices::openUrl, QMenu::exec, SaveFileDialog::exec (the table's and the
    /// posts' dialog alike).
    void setLinkOpener(LinkOpener opener);
    void setMenuDriver(MenuDriver driver);
    void setSaveDialogDriver(SaveFileDialog::Driver driver);
    /// Where the posts' {关键词} come from (the window's session); empty without.
    void setKeywordOfLink(posts::KeywordOfLink keywordOf) { m_keywordOf = std::move(keywordOf); }

    /// The rows selected in the view, top to bottom.
    std::vector<int> selectedRows() const;

    void copyLink(int row);
    void copyTitle(int row);
    /// Puts the selected rows on the clipboard; nothing selected leaves the clipboard alone.
    void copySelectedRows();
    /// 复制为文案: the selected rows' posts on the clipboard (windowcore::postsToCopy); nothing
    /// selected leaves the clipboard alone.
    void copySelectedPosts();
    /// 导出文案…: the selection, or the whole list, through a save dialog (windowcore::exportPosts).
    void exportPosts();
    /// Opens the row's link in the browser; false (and the status text) when it was not opened.
    bool openLink(int row);
    /// The whole table through a save dialog (windowcore::exportTable): CSV or an Excel workbook
    /// by file type, written whole or not at all, said in status part 0.
    void exportTable();

    /// Rows as a spreadsheet pastes them (listtools::tabSeparatedRows).
    static QString tabSeparatedRows(const results::ResultsList& list, const std::vector<int>& rows);

    /// The web address a link cell stands for (listtools::webLink); nothing for anything else.
    static std::optional<QUrl> webLink(const QString& cell);

signals:
    /// 复制为文案 or 导出文案… may have marked rows as posted.
    void postsMarked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMenu(const QPoint& position);
    /// Carries out a menu entry for the row under the pointer (-1 for none).
    void perform(listtools::TableAction action, int row);
    /// One cell as the window shows it; empty for a row out of range or a closing window.
    QString cell(int row, int column);
    void toClipboard(const QString& text);

    QTableView& m_view;
    results::WindowPort& m_window;
    std::filesystem::path m_programDirectory;
    SaveFileDialog* m_tableDialog = nullptr;
    SaveFileDialog* m_postsDialog = nullptr;
    LinkOpener m_linkOpener;
    MenuDriver m_menuDriver;
    windowcore::SaveFlow m_tableExport{windowcore::Export::Table};
    windowcore::SaveFlow m_postsExport{windowcore::Export::Posts};
    posts::KeywordOfLink m_keywordOf;
};

} // namespace qtwindow

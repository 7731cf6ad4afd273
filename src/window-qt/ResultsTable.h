#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QElapsedTimer>
#include <QTimer>

#include "history/NewRowMarks.h"
#include "results/ResultsList.h"
#include "results/RowStore.h"
#include "window-core/RowMarks.h"
#include "window-core/WindowLayout.h"

namespace qtwindow {

/// The rows of the results list 超级列表框_高佣采集宝贝 and the view's model of them. The
/// cells stay GBK and become QStrings only when the view asks for them.
///
/// Changes are announced to views in batches: between beginStep() and endStep() the list may
/// change freely, and endStep() tells the views once (one insertion for every appended row, or
/// one reset when rows were deleted). Outside a step every change is announced at once.
/// A step that only appends may let the announcement wait (endStep(AppendsMayWait)): views
/// then learn of new rows at most every kAppendPauseMs, because every insertion makes a view
/// lay out and repaint, and a run appends a page at a time far more often than a screen
/// needs. Any other announcement, and the next step that does not wait, include them.
/// Used on the UI thread only.
class ResultsTable : public QAbstractTableModel, public results::ResultsList {
    Q_OBJECT

public:
    explicit ResultsTable(QObject* parent = nullptr);

    // results::ResultsList
    int appendRow() override;
    int rowCount() const override;
    void setCellText(int row, int column, const std::string& text) override;
    std::string cellText(int row, int column) const override;
    void deleteAllRows() override;
    int appendFilledRow(results::Row row) override;
    results::SharedRow sharedRow(int row) const override;
    results::PackedRow packedRow(int row) const override;
    /// Views learn of a new order as of a reset (the rows they knew are rearranged).
    void reorderRows(const std::vector<int>& order) override;
    std::uint64_t revision() const override;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// How the outermost endStep() announces rows appended in its step.
    enum class Appends { AnnounceNow, MayWait };
    /// Shortest time between two announcements of appended rows that may wait.
    static constexpr int kAppendPauseMs = windowcore::kAppendPauseMs;

    /// Starts a batch of changes; steps may nest, the outermost endStep() announces them.
    void beginStep();
    /// The rows, for steps (between beginStep and endStep) and for reading: this list itself.
    results::ResultsList& rows() { return *this; }
    void endStep(Appends appends = Appends::AnnounceNow);

    /// Links no earlier run recorded, as the history's answers tell them: rows with one of them
    /// are new and shown on a tinted background (newRowBackground()), in the list's own font,
    /// so their figures take no more room than any other row's. Only the view changes.
    /// clearNewLinks() shows every row alike again.
    void clearNewLinks();
    void addNewLinks(const std::vector<std::string>& links);
    /// The background of a new row (Qt::BackgroundRole).
    static QColor newRowBackground();
    /// True when the row's link is among the new links.
    bool isNewRow(int row) const;
    /// How many of the shown rows are new.
    int newRowCount() const { return m_newRowMarks.newRowCount(); }
    /// The posted and alerted marks, shown in 序号 as windowcore::RowMarks::shownCell says; the
    /// rows' own texts stay as they are.
    void showRowMarks(const windowcore::RowMarks& marks);

signals:
    /// The number of new rows shown changed.
    void newRowCountChanged(int count);

public:
    /// Column widths of the list in pixels.
    static int columnWidth(int column);

    /// Rows let go of at a time, once per turn of the event loop, after all rows were deleted.
    static constexpr std::size_t kRowsFreedAtOnce = 2000;

private:
    void announce(Appends appends = Appends::AnnounceNow);
    void freeSomeDeletedRows();

    void newLinksChanged();

    results::RowStore m_rows;
    history::NewRowMarks m_newRowMarks{m_rows}; // counts among the rows views know of
    windowcore::RowMarks m_rowMarks;
    mutable std::string m_shownCell; // the marked cell shownCell() made last
    int m_stepDepth = 0;
    int m_shownRows = 0;     // rows the views know of
    bool m_deleted = false;  // rows were deleted or rearranged since the last announcement
    int m_firstChanged = -1; // range of known rows whose cells changed, -1 for none
    int m_lastChanged = -1;
    QElapsedTimer m_sinceInsertion; // since the last announcement of appended rows
    QTimer* m_pendingInsertion = nullptr;
    // Deleted rows still to be let go of: a long list takes many milliseconds to free, which
    // would hold up the window in the step that empties it.
    std::vector<results::PackedRow> m_deletedRows;
    QTimer* m_freeDeletedRows = nullptr;
};

} // namespace qtwindow

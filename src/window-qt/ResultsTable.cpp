/*
 * Holds the result rows in a row store and lets Qt views see the first m_shownRows of them. A
 * change goes into the store first and leaves a note, either the deleted flag or a range of
 * changed rows; announce() turns the notes and the surplus of rows into a reset, a dataChanged or
 * an insertion. While a step is open announce() returns at once, so the outermost endStep() does
 * that work. Tints and marks are worked out in data() and leave the stored cells untouched.
 */
#include "window-qt/ResultsTable.h"

#include <algorithm>

#include <QBrush>

#include "window-qt/CoreText.h"
#include "results/WindowTexts.h"
#include "text/Codepage.h"
#include "window-core/WindowLayout.h"

namespace qtwindow {

namespace {

// Item views read the alignment role as an int.
const QVariant kLeftAligned(static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));

bool validColumn(int column) {
    return column >= 0 && column < results::kColumnCount;
}

} // namespace

ResultsTable::ResultsTable(QObject* parent)
    : QAbstractTableModel(parent), m_pendingInsertion(new QTimer(this)), m_freeDeletedRows(new QTimer(this)) {
    m_pendingInsertion->setSingleShot(true);
    // The timer announces without leave to wait, so held-back rows go out. Should it fire inside a
    // step, the step's end takes them over.
    connect(m_pendingInsertion, &QTimer::timeout, this, [this] { announce(); });
    m_freeDeletedRows->setInterval(0);
    connect(m_freeDeletedRows, &QTimer::timeout, this, [this] { freeSomeDeletedRows(); });
}

// Takes rows from the back, which moves no others. 5000 deleted rows need three turns, 2000, 2000
// and 1000, and the third stops the timer.
void ResultsTable::freeSomeDeletedRows() {
    for (std::size_t freed = 0; freed < kRowsFreedAtOnce && !m_deletedRows.empty(); ++freed)
        m_deletedRows.pop_back();
    if (m_deletedRows.empty()) {
        m_deletedRows.shrink_to_fit();
        m_freeDeletedRows->stop();
    }
}

int ResultsTable::columnWidth(int column) {
    return validColumn(column) ? windowcore::kColumnWidths[static_cast<std::size_t>(column)] : 0;
}

int ResultsTable::appendRow() {
    const int index = m_rows.appendRow();
    announce();
    return index;
}

int ResultsTable::rowCount() const {
    return m_rows.rowCount();
}

void ResultsTable::setCellText(int row, int column, const std::string& text) {
    if (row < 0 || row >= m_rows.rowCount() || !validColumn(column))
        return;
    m_rows.setCellText(row, column, text);
    // Rows the views do not know yet are shown whole when they are announced.
    if (row < m_shownRows) {
        // -1 stands for no range, so the minimum needs the test while the maximum does not:
        // changes to rows 7 and then 3 give 3 to 7.
        m_firstChanged = m_firstChanged < 0 ? row : std::min(m_firstChanged, row);
        m_lastChanged = std::max(m_lastChanged, row);
    }
    announce();
}

std::string ResultsTable::cellText(int row, int column) const {
    return m_rows.cellText(row, column);
}

void ResultsTable::deleteAllRows() {
    if (m_rows.rowCount() == 0 && m_shownRows == 0)
        return;
    std::vector<results::PackedRow> rows = m_rows.releaseAllRows();
    // Rows of an earlier deletion may still be waiting; the new ones join them, as replacing them
    // would free the old ones in one go.
    if (m_deletedRows.empty())
        m_deletedRows = std::move(rows);
    else
        m_deletedRows.insert(m_deletedRows.end(), std::make_move_iterator(rows.begin()),
                             std::make_move_iterator(rows.end()));
    if (!m_deletedRows.empty() && !m_freeDeletedRows->isActive())
        m_freeDeletedRows->start();
    m_deleted = true;
    announce();
}

int ResultsTable::appendFilledRow(results::Row row) {
    const int index = m_rows.appendFilledRow(std::move(row));
    announce();
    return index;
}

results::SharedRow ResultsTable::sharedRow(int row) const {
    return m_rows.sharedRow(row);
}

results::PackedRow ResultsTable::packedRow(int row) const {
    return m_rows.packedRow(row);
}

void ResultsTable::reorderRows(const std::vector<int>& order) {
    const std::uint64_t before = m_rows.revision();
    m_rows.reorderRows(order);
    // An unchanged revision is taken to mean the order stayed as it was, which spares the views a
    // reset and the loss of their selection.
    if (m_rows.revision() == before)
        return;
    m_deleted = true;
    announce();
}

std::uint64_t ResultsTable::revision() const {
    return m_rows.revision();
}

void ResultsTable::beginStep() {
    ++m_stepDepth;
}

void ResultsTable::endStep(Appends appends) {
    if (m_stepDepth > 0)
        --m_stepDepth;
    // For an inner step this returns at once, so the outermost call's choice of appends is the one
    // that counts.
    announce(appends);
}

// A reset covers everything, so it comes first and ends the work. Changed cells come before
// insertions because their range counts in rows the views already know.
void ResultsTable::announce(Appends appends) {
    if (m_stepDepth > 0)
        return;
    const int count = m_rows.rowCount();
    if (m_deleted) {
        // The rows the views knew are gone; whatever was appended since is new to them.
        beginResetModel();
        // Set before endResetModel(), when views read the model afresh and must find the new
        // count.
        m_shownRows = count;
        m_deleted = false;
        m_firstChanged = m_lastChanged = -1;
        m_newRowMarks.rowsReplaced(count);
        emit newRowCountChanged(m_newRowMarks.newRowCount());
        endResetModel();
        return;
    }
    if (m_firstChanged >= 0) {
        // Copied and cleared before the signal, so a cell changed by a listener starts a fresh
        // range.
        const int first = m_firstChanged;
        const int last = m_lastChanged;
        m_firstChanged = m_lastChanged = -1;
        emit dataChanged(index(first, 0), index(last, results::kColumnCount - 1),
                         {Qt::DisplayRole, Qt::BackgroundRole});
        // A changed link may change what is new; such changes are rare, a recount is cheap enough.
        m_newRowMarks.rowsReplaced(m_shownRows);
        emit newRowCountChanged(m_newRowMarks.newRowCount());
    }
    if (count > m_shownRows) {
        // Before the first insertion the clock is not valid and rows go out at once. Later the
        // timer gets the rest of the pause (30 ms after an insertion, kAppendPauseMs - 30). A
        // running timer is not restarted, so steady appends cannot push the announcement back.
        if (appends == Appends::MayWait && m_sinceInsertion.isValid() && m_sinceInsertion.elapsed() < kAppendPauseMs) {
            if (!m_pendingInsertion->isActive())
                m_pendingInsertion->start(static_cast<int>(kAppendPauseMs - m_sinceInsertion.elapsed()));
            return;
        }
        m_pendingInsertion->stop();
        // With 10 rows shown and 13 stored, rows 10 to 12 are inserted; Qt wants the last row
        // itself, not one past it.
        beginInsertRows(QModelIndex(), m_shownRows, count - 1);
        const int first = m_shownRows;
        m_shownRows = count;
        const int newRowsBefore = m_newRowMarks.newRowCount();
        m_newRowMarks.rowsShown(count);
        // The first rows report their count even when it is unchanged, so listeners also hear of a
        // list with 0 new rows.
        if (m_newRowMarks.newRowCount() != newRowsBefore || first == 0)
            emit newRowCountChanged(m_newRowMarks.newRowCount());
        endInsertRows();
        m_sinceInsertion.start();
    }
}

int ResultsTable::rowCount(const QModelIndex& parent) const {
    // Not the store's count: rows still unannounced must stay hidden until beginInsertRows() or a
    // reset has told the views.
    return parent.isValid() ? 0 : m_shownRows;
}

int ResultsTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : results::kColumnCount;
}

QVariant ResultsTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_shownRows)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(
            text::gbkToUtf8(m_rowMarks.shownCell(m_rows, index.row(), index.column(), m_shownCell)));
    case Qt::TextAlignmentRole:
        return kLeftAligned;
    case Qt::BackgroundRole:
        return isNewRow(index.row()) ? QVariant(QBrush(newRowBackground())) : QVariant();
    default:
        return {};
    }
}

QColor ResultsTable::newRowBackground() {
    const windowcore::Colour colour = windowcore::kNewRowBackground;
    return QColor(colour.red, colour.green, colour.blue);
}

void ResultsTable::clearNewLinks() {
    m_newRowMarks.clearNewLinks();
    newLinksChanged();
}

void ResultsTable::addNewLinks(const std::vector<std::string>& links) {
    if (links.empty())
        return;
    m_newRowMarks.addNewLinks(links);
    newLinksChanged();
}

void ResultsTable::newLinksChanged() {
    // Listeners hear the count before the views repaint and once more after.
    emit newRowCountChanged(m_newRowMarks.newRowCount());
    // Without rows the last index would be row -1, which is not valid.
    if (m_shownRows > 0)
        emit dataChanged(index(0, 0), index(m_shownRows - 1, results::kColumnCount - 1), {Qt::BackgroundRole});
    emit newRowCountChanged(m_newRowMarks.newRowCount());
}

void ResultsTable::showRowMarks(const windowcore::RowMarks& marks) {
    m_rowMarks = marks;
    if (m_shownRows > 0)
        emit dataChanged(index(0, results::kNumberColumn), index(m_shownRows - 1, results::kNumberColumn),
                         {Qt::DisplayRole});
}

bool ResultsTable::isNewRow(int row) const {
    return m_newRowMarks.isNewRow(row);
}

QVariant ResultsTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || !validColumn(section))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return fromCoreText(results::columnCaption(section));
    case Qt::TextAlignmentRole:
        return kLeftAligned;
    default:
        return {};
    }
}

Qt::ItemFlags ResultsTable::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace qtwindow

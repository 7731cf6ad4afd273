/*
 * Shows the model's rows in a table and passes running, editing and removing of the selected row
 * to the model. After each action, and whenever the model reports a change, showModel() redraws
 * the table and the message and ends in enableButtons(). The selected row number is the only link
 * between the table and the model, so table rows must stay in the order of the model's rows().
 */
#include "window-qt/WatchListDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "window-qt/CoreText.h"
#include "window-qt/WatchDialog.h"

namespace qtwindow {
namespace {

using Model = windowcore::WatchListModel;

// Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one of
// them, perhaps the one that removes.
QPushButton* addButton(QWidget* parent, const char* name, const std::string& caption) {
    auto* button = new QPushButton(fromCoreText(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

WatchListDialog::WatchListDialog(windowcore::WatchListModel& model, EditDriver editDriver, QWidget* parent)
    : QDialog(parent), m_model(model), m_editDriver(std::move(editDriver)) {
    setObjectName(QStringLiteral("watchListDialog"));
    setWindowTitle(fromCoreText(Model::title()));
    resize(760, 360);
    QStringList captions;
    for (const std::string& caption : Model::captions())
        captions.push_back(fromCoreText(caption));
    m_table = new QTableWidget(0, static_cast<int>(captions.size()), this);
    m_table->setObjectName(QStringLiteral("watchTable"));
    m_table->setHorizontalHeaderLabels(captions);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);

    m_run = addButton(this, "runButton", Model::runCaption());
    m_edit = addButton(this, "editButton", Model::editCaption());
    m_remove = addButton(this, "removeButton", Model::removeCaption());
    QPushButton* close = addButton(this, "closeButton", Model::closeCaption());
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_run);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_message);

    connect(m_run, &QPushButton::clicked, this, [this] {
        m_model.run(selectedRow());
        showModel();
    });
    connect(m_edit, &QPushButton::clicked, this, &WatchListDialog::edit);
    connect(m_remove, &QPushButton::clicked, this, &WatchListDialog::remove);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &WatchListDialog::enableButtons);
    // The callback holds this, so the destructor has to take it back.
    m_model.setChanged([this] { showModel(); });
    showModel();
}

// The model outlives the dialog; a change reported after this point would otherwise call into a
// destroyed object.
WatchListDialog::~WatchListDialog() {
    m_model.setChanged(nullptr);
}

QString WatchListDialog::message() const {
    return m_message->text();
}

// Answers -1 when nothing is selected. Single selection of whole rows leaves at most one range,
// one row high, so its top row is the selected one.
int WatchListDialog::selectedRow() const {
    const QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.front().topRow();
}

void WatchListDialog::showModel() {
    // Read before the table changes, since a smaller row count can drop or move the selection. It
    // is restored by number, not by content: after row 2 of 5 is removed, the row that moved up to
    // 2 is selected.
    const int selected = selectedRow();
    const std::vector<std::vector<std::string>>& rows = m_model.rows();
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < rows[row].size(); ++column)
            m_table->setItem(static_cast<int>(row), static_cast<int>(column),
                             new QTableWidgetItem(fromCoreText(rows[row][column])));
    m_table->resizeColumnsToContents();
    // The model's widths are minimums: with a minimum of 90, a column whose contents need 60 is
    // widened to 90, and one that needs 140 stays at 140.
    for (std::size_t column = 0; column < Model::columnWidths().size(); ++column)
        if (m_table->columnWidth(static_cast<int>(column)) < Model::columnWidths()[column])
            m_table->setColumnWidth(static_cast<int>(column), Model::columnWidths()[column]);
    if (selected >= 0 && selected < m_table->rowCount())
        m_table->selectRow(selected);
    m_message->setText(fromCoreText(m_model.message()));
    // Called even if the selection stayed the same, because the model's answers for that row may
    // have changed.
    enableButtons();
}

void WatchListDialog::enableButtons() {
    const int row = selectedRow();
    m_run->setEnabled(m_model.canRun(row));
    m_edit->setEnabled(m_model.canEdit(row));
    m_remove->setEnabled(m_model.canEdit(row));
}

void WatchListDialog::edit() {
    std::optional<windowcore::WatchForm> form = m_model.editForm(selectedRow());
    // No form means the model offers nothing to edit for this row, including when none is
    // selected.
    if (!form)
        return;
    // The dialog keeps a reference to the form, so the form is declared first and destroyed last.
    WatchDialog dialog(*form, this);
    const int result = m_editDriver ? m_editDriver(dialog) : dialog.exec();
    // Checked again because an edit driver can answer Accepted without going through the dialog's
    // OK button. On any other result the form is dropped and the model is not told.
    if (result == QDialog::Accepted && form->valid())
        m_model.edited(form->save());
    showModel();
}

void WatchListDialog::remove() {
    const int row = selectedRow();
    // An empty question means there is nothing to remove, so nobody is asked.
    const QString question = fromCoreText(m_model.removeQuestion(row));
    if (question.isEmpty())
        return;
    // Closing the message box without choosing counts as no.
    const bool yes = m_questionDriver
                         ? m_questionDriver(question)
                         : QMessageBox::question(this, fromCoreText(Model::title()), question) == QMessageBox::Yes;
    if (yes)
        m_model.remove(row);
    showModel();
}

} // namespace qtwindow

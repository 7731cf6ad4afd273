#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QString>

#include "window-core/WatchListModel.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace qtwindow {

class WatchDialog;

/// 定时采集: draws windowcore::WatchListModel (the saved collections, 立即运行, 编辑…, 删除 and
/// what they say) and forwards the buttons and the selection to it.
class WatchListDialog : public QDialog {
    Q_OBJECT

public:
    /// Opens 编辑…'s dialog in place of exec() (tests).
    using EditDriver = std::function<int(WatchDialog& dialog)>;
    /// Asks 删除's question in place of a message box (tests); true for yes.
    using QuestionDriver = std::function<bool(const QString& question)>;

    /// `model` must outlive the dialog.
    WatchListDialog(windowcore::WatchListModel& model, EditDriver editDriver, QWidget* parent = nullptr);
    ~WatchListDialog() override;

    void setQuestionDriver(QuestionDriver driver) { m_questionDriver = std::move(driver); }
    QTableWidget* table() const { return m_table; }
    QPushButton* runButton() const { return m_run; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* removeButton() const { return m_remove; }
    QString message() const;

private:
    int selectedRow() const;
    /// Shows the model's rows and line, and which buttons act on the selection.
    void showModel();
    void enableButtons();
    void edit();
    void remove();

    windowcore::WatchListModel& m_model;
    EditDriver m_editDriver;
    QuestionDriver m_questionDriver;
    QTableWidget* m_table = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_run = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_remove = nullptr;
};

} // namespace qtwindow

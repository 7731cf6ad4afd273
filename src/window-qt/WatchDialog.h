#pragma once

#include <vector>

#include <QDialog>

#include "window-core/WatchForm.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qtwindow {

/// 保存为定时采集… and 编辑… of 定时采集: draws a windowcore::WatchForm (the name, schedule and alert-rules
/// boxes, each refusal under its box, a check box per channel, the boxes the watch keeps), forwarding
/// every change to it; OK stays disabled while the form refuses.
class WatchDialog : public QDialog {
    Q_OBJECT

public:
    /// `form` must outlive the dialog.
    explicit WatchDialog(windowcore::WatchForm& form, QWidget* parent = nullptr);

    QLineEdit* box(windowcore::WatchForm::Field field) const { return m_boxes[static_cast<int>(field)]; }
    QLabel* reasonLabel(windowcore::WatchForm::Field field) const { return m_reasons[static_cast<int>(field)]; }
    const std::vector<QCheckBox*>& channelBoxes() const { return m_channels; }
    QLabel* keptProblemLabel() const { return m_keptProblem; }
    QPushButton* okButton() const;

private:
    void check();

    windowcore::WatchForm& m_form;
    QLineEdit* m_boxes[windowcore::WatchForm::kFieldCount] = {};
    QLabel* m_reasons[windowcore::WatchForm::kFieldCount] = {};
    std::vector<QCheckBox*> m_channels;
    QLabel* m_keptProblem = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

} // namespace qtwindow

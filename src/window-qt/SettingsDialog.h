#pragma once

#include <functional>
#include <vector>

#include <QDialog>

#include "settings/Settings.h"
#include "window-core/SettingsForm.h"

class QCheckBox;
class QDialogButtonBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qtwindow {

/// 设置…: draws windowcore::SettingsForm, a row per field (a switch in a check box, the password
/// in a box that never shows what is typed), each box's refusal wrapped under it; OK stays
/// disabled while a value is refused. The dialog keeps the width it opens with.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    /// Opens with `values` in the boxes (the password included).
    explicit SettingsDialog(const settings::Settings& values, QWidget* parent = nullptr);

    /// The values of the boxes; only meaningful while valid() is true.
    settings::Settings values() const { return m_form.values(); }
    /// True when every box holds a value its key accepts.
    bool valid() const { return m_form.valid(); }

    /// The box of a text or number key; null for a switch.
    QLineEdit* box(settings::Key key) const;
    /// The check box of a switch key; null for the others.
    QCheckBox* switchBox(settings::Key key) const;
    /// Where the reason for refusing a typed value shows; null for a switch.
    QLabel* reasonLabel(settings::Key key) const;
    QLineEdit* passwordBox() const;
    /// The button beside a file row's box ("选择…"); null for the other rows.
    QPushButton* chooseButton(settings::Key key) const;

    /// Opens a file row's open dialog in place of exec() (tests), as the save dialog's driver does.
    using FileDialogDriver = std::function<int(QFileDialog& dialog)>;
    void setFileDialogDriver(FileDialogDriver driver) { m_fileDialogDriver = std::move(driver); }
    QPushButton* okButton() const;

private:
    void check();
    /// A file row's button: the file picked goes into its box.
    void chooseFile(std::size_t field);
    /// As tall as the rows with the reasons shown need at the dialog's width.
    void fitHeight();

    windowcore::SettingsForm m_form;
    // By row of the form; null where the row has no such widget.
    std::vector<QLineEdit*> m_boxes;
    std::vector<QCheckBox*> m_switches;
    std::vector<QLabel*> m_reasons;
    QDialogButtonBox* m_buttons = nullptr;
    int m_fixedWidth = 0; // 0 until the rows are made
    FileDialogDriver m_fileDialogDriver;
};

} // namespace qtwindow

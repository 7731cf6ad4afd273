#pragma once

#include <array>
#include <string>

#include <QDialog>

#include "settings/Settings.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

/// 设置…: every key of the settings file and the proxy password, each in a box checked as it
/// is typed (a switch in a check box), with the reason for a refusal next to the box. OK stays disabled while a value
/// is refused. The password box never shows what is typed.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    /// Opens with `values` in the boxes (the password included).
    explicit SettingsDialog(const settings::Settings& values, QWidget* parent = nullptr);

    /// The values of the boxes; only meaningful while valid() is true.
    settings::Settings values() const;
    /// True when every box holds a value its key accepts.
    bool valid() const;

    /// The box of a text or number key; null for a switch.
    QLineEdit* box(settings::Key key) const;
    /// The check box of a switch key; null for the others.
    QCheckBox* switchBox(settings::Key key) const;
    /// Where the reason for refusing a typed value shows; null for a switch.
    QLabel* reasonLabel(settings::Key key) const;
    QLineEdit* passwordBox() const { return m_password; }
    QPushButton* okButton() const;

private:
    void check();
    /// What the key's field holds, as the settings read it.
    std::string fieldText(settings::Key key) const;

    std::array<QLineEdit*, settings::kKeys.size()> m_boxes{};
    std::array<QCheckBox*, settings::kKeys.size()> m_switches{};
    std::array<QLabel*, settings::kKeys.size()> m_reasons{};
    QLineEdit* m_password = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

} // namespace app

#pragma once

#include <array>

#include <QDialog>

#include "settings/Settings.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

/// 设置…: every key of the settings file and the proxy password, each in a box checked as it
/// is typed, with the reason for a refusal next to the box. OK stays disabled while a value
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

    QLineEdit* box(settings::Key key) const;
    QLabel* reasonLabel(settings::Key key) const;
    QLineEdit* passwordBox() const { return m_password; }
    QPushButton* okButton() const;

private:
    void check();

    std::array<QLineEdit*, settings::kKeys.size()> m_boxes{};
    std::array<QLabel*, settings::kKeys.size()> m_reasons{};
    QLineEdit* m_password = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

} // namespace app

/*
 * Builds one grid row per settings key from the key table, then moves values between the settings
 * and the widgets as text. Each key has either a check box or a line edit with a reason label,
 * kept in arrays indexed by the key, so a null entry tells which kind it is. Every edit runs check
 * over all keys, which refreshes the reasons and the OK button. The proxy password is not among
 * the keys and is carried separately.
 */
#include "window-qt/SettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "window-qt/CoreText.h"

namespace app {
namespace {

QString caption(settings::Key key) {
    return fromCoreText(settings::keyCaption(key));
}

// The arrays hold one slot per entry of kKeys, so the enum's numeric values must stay within 0 to
// kKeys.size() - 1.
std::size_t indexOf(settings::Key key) {
    return static_cast<std::size_t>(key);
}

} // namespace

SettingsDialog::SettingsDialog(const settings::Settings& values, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(fromCoreText(settings::dialogTitle()));
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (settings::Key key : settings::kKeys) {
        const QString name = QString::fromUtf8(settings::keyPath(key));
        if (settings::keyInfo(key).kind == settings::Kind::Switch) {
            auto* check = new QCheckBox(caption(key), this);
            check->setObjectName(name);
            check->setToolTip(name);
            check->setChecked(settings::valueText(values, key) == "true");
            grid->addWidget(check, row, 1);
            m_switches[indexOf(key)] = check;
            ++row;
            continue;
        }
        auto* edit = new QLineEdit(fromCoreText(settings::valueText(values, key)), this);
        edit->setObjectName(name);
        edit->setMinimumWidth(320);
        edit->setToolTip(name);
        auto* reason = new QLabel(this);
        reason->setObjectName(name + QStringLiteral(".reason"));
        reason->setStyleSheet(QStringLiteral("color: #C00000;"));
        reason->setTextFormat(Qt::PlainText);
        grid->addWidget(new QLabel(caption(key), this), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(reason, row, 2);
        m_boxes[indexOf(key)] = edit;
        m_reasons[indexOf(key)] = reason;
        // Connected after the initial text is set, so building the rows does not run check before
        // the buttons exist.
        connect(edit, &QLineEdit::textChanged, this, &SettingsDialog::check);
        ++row;
        // The password row follows the proxy user's row. It is created only when the loop meets
        // this key, and values() dereferences m_password, so ProxyUser must stay a text key in
        // kKeys.
        if (key == settings::Key::ProxyUser) {
            m_password = new QLineEdit(fromCoreText(values.proxy.password), this);
            m_password->setObjectName(QStringLiteral("proxy.password"));
            m_password->setEchoMode(QLineEdit::Password);
            grid->addWidget(new QLabel(fromCoreText(settings::proxyPasswordCaption()), this), row, 0);
            grid->addWidget(m_password, row, 1);
            ++row;
        }
    }
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(m_buttons, row, 0, 1, 3);
    // Judges the opening values too, since no edit has signalled yet. It must follow the creation
    // of m_buttons, which okButton() dereferences.
    check();
}

// Switches yield the same "true" and "false" words the constructor compares against, so both kinds
// of field go through one text path into problemWith and setValue.
std::string SettingsDialog::fieldText(settings::Key key) const {
    if (const QCheckBox* check = switchBox(key))
        return check->isChecked() ? "true" : "false";
    return toCoreText(box(key)->text());
}

void SettingsDialog::check() {
    bool allValid = true;
    for (settings::Key key : settings::kKeys) {
        if (QLabel* reason = reasonLabel(key)) {
            const std::string problem = settings::problemWith(key, fieldText(key));
            reason->setText(fromCoreText(problem));
            // The loop runs on after a refusal, so every label is brought up to date; an empty
            // problem clears its label.
            allValid = allValid && problem.empty();
        }
    }
    okButton()->setEnabled(allValid);
}

bool SettingsDialog::valid() const {
    for (settings::Key key : settings::kKeys)
        if (!settings::problemWith(key, fieldText(key)).empty())
            return false;
    return true;
}

settings::Settings SettingsDialog::values() const {
    // Starts from the defaults, then writes each key's field over them; the password follows on
    // its own because the loop does not reach it.
    settings::Settings values = settings::defaults();
    for (settings::Key key : settings::kKeys)
        settings::setValue(values, key, fieldText(key));
    values.proxy.password = toCoreText(m_password->text());
    return values;
}

QLineEdit* SettingsDialog::box(settings::Key key) const {
    return m_boxes[indexOf(key)];
}

QCheckBox* SettingsDialog::switchBox(settings::Key key) const {
    return m_switches[indexOf(key)];
}

QLabel* SettingsDialog::reasonLabel(settings::Key key) const {
    return m_reasons[indexOf(key)];
}

QPushButton* SettingsDialog::okButton() const {
    return m_buttons->button(QDialogButtonBox::Ok);
}

} // namespace app

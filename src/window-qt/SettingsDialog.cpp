#include "window-qt/SettingsDialog.h"

#include <QCheckBox>
#include <QColor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "window-qt/CoreText.h"
#include "os/PathText.h"
#include "text/Codepage.h"

namespace qtwindow {

SettingsDialog::SettingsDialog(const settings::Settings& values, QWidget* parent) : QDialog(parent), m_form(values) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(fromCoreText(settings::dialogTitle()));
    const std::vector<windowcore::SettingsField>& fields = m_form.fields();
    m_boxes.assign(fields.size(), nullptr);
    m_switches.assign(fields.size(), nullptr);
    m_reasons.assign(fields.size(), nullptr);
    const QString reasonStyle = QStringLiteral("color: %1;").arg(QColor(windowcore::kReasonColour).name());
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const windowcore::SettingsField& description = fields[field];
        const QString name = QString::fromUtf8(description.name);
        const QString caption = fromCoreText(description.caption);
        if (description.kind == windowcore::FieldKind::Switch) {
            auto* check = new QCheckBox(caption, this);
            check->setObjectName(name);
            check->setToolTip(name);
            check->setChecked(m_form.checked(field));
            grid->addWidget(check, row++, 1);
            m_switches[field] = check;
            connect(check, &QCheckBox::toggled, this,
                    [this, field](bool checked) { m_form.setChecked(field, checked); });
            continue;
        }
        auto* edit = new QLineEdit(fromCoreText(m_form.text(field)), this);
        edit->setObjectName(name);
        edit->setMinimumWidth(320);
        edit->setToolTip(name);
        grid->addWidget(new QLabel(caption, this), row, 0);
        if (description.kind == windowcore::FieldKind::File) {
            // The box and, beside it, the button that picks the file.
            auto* line = new QHBoxLayout;
            auto* choose = new QPushButton(fromCoreText(windowcore::fileChooserCaption()), this);
            choose->setObjectName(name + QStringLiteral(".choose"));
            choose->setAutoDefault(false);
            line->addWidget(edit, 1);
            line->addWidget(choose);
            grid->addLayout(line, row++, 1);
            connect(choose, &QPushButton::clicked, this, [this, field] { chooseFile(field); });
        } else {
            grid->addWidget(edit, row++, 1);
        }
        m_boxes[field] = edit;
        if (description.kind == windowcore::FieldKind::Password) {
            edit->setEchoMode(QLineEdit::Password);
        } else {
            // Under its box, wrapped to the box's width; hidden, taking no room, while empty.
            auto* reason = new QLabel(this);
            reason->setObjectName(name + QStringLiteral(".reason"));
            reason->setStyleSheet(reasonStyle);
            reason->setTextFormat(Qt::PlainText);
            reason->setWordWrap(true);
            reason->setVisible(false);
            grid->addWidget(reason, row++, 1);
            m_reasons[field] = reason;
        }
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            m_form.setText(field, toCoreText(text));
            check();
        });
    }
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        // Enter in a box presses OK even while it is disabled.
        if (m_form.valid())
            accept();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(m_buttons, row, 0, 1, 2);
    check();
    // The width it opens with is the most it takes: a long reason wraps instead.
    m_fixedWidth = sizeHint().width();
    setFixedWidth(m_fixedWidth);
    fitHeight();
}

void SettingsDialog::chooseFile(std::size_t field) {
    QFileDialog chooser(this, fromCoreText(m_form.fields()[field].caption), fromPath(m_form.chooserFolder(field)));
    chooser.setObjectName(QStringLiteral("fileChooser"));
    chooser.setOption(QFileDialog::DontUseNativeDialog, true);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    QStringList filters;
    for (const listtools::TableFileType& type : windowcore::fileChooserTypes())
        filters << fromCoreText(type.caption) + QStringLiteral(" (*.") + fromCoreText(type.suffix) +
                       QStringLiteral(")");
    chooser.setNameFilters(filters);
    const int result = m_fileDialogDriver ? m_fileDialogDriver(chooser) : chooser.exec();
    const QStringList files = chooser.selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty())
        return;
    // Through the box, as if typed: checked and shown the same way.
    m_boxes[field]->setText(fromCoreText(text::utf8ToGbk(os::utf8Path(toPath(files.first())))));
}

void SettingsDialog::check() {
    for (std::size_t field = 0; field < m_reasons.size(); ++field) {
        if (QLabel* reason = m_reasons[field]) {
            const QString problem = fromCoreText(m_form.problem(field));
            reason->setText(problem);
            reason->setVisible(!problem.isEmpty());
        }
    }
    okButton()->setEnabled(m_form.valid());
    fitHeight();
}

void SettingsDialog::fitHeight() {
    if (m_fixedWidth == 0)
        return;
    // A window does not follow its wrapped labels' height for its width by itself.
    layout()->activate();
    const int height = layout()->totalHeightForWidth(m_fixedWidth);
    if (height <= 0)
        return;
    setMinimumHeight(height);
    resize(m_fixedWidth, height);
}

QLineEdit* SettingsDialog::box(settings::Key key) const {
    const std::size_t field = windowcore::SettingsForm::fieldOf(key);
    return field < m_boxes.size() ? m_boxes[field] : nullptr;
}

QCheckBox* SettingsDialog::switchBox(settings::Key key) const {
    const std::size_t field = windowcore::SettingsForm::fieldOf(key);
    return field < m_switches.size() ? m_switches[field] : nullptr;
}

QLabel* SettingsDialog::reasonLabel(settings::Key key) const {
    const std::size_t field = windowcore::SettingsForm::fieldOf(key);
    return field < m_reasons.size() ? m_reasons[field] : nullptr;
}

QLineEdit* SettingsDialog::passwordBox() const {
    return m_boxes[windowcore::SettingsForm::passwordField()];
}

QPushButton* SettingsDialog::chooseButton(settings::Key key) const {
    return findChild<QPushButton*>(QString::fromUtf8(settings::keyPath(key)) + QStringLiteral(".choose"));
}

QPushButton* SettingsDialog::okButton() const {
    return m_buttons->button(QDialogButtonBox::Ok);
}

} // namespace qtwindow

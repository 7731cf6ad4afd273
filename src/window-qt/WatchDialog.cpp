/*
 * Lays out the boxes, channel ticks and messages of a watch form and writes each change straight
 * into the caller's WatchForm. A change to a text box also runs check(), which asks the form for
 * its refusals, shows them and sets the OK button. Since the form is edited in place, Cancel does
 * not undo anything in it: the caller must look at the dialog's result before using it.
 */
#include "window-qt/WatchDialog.h"

#include <QCheckBox>
#include <QColor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "results/WindowTexts.h"
#include "window-core/SettingsForm.h"
#include "window-qt/CoreText.h"

namespace qtwindow {
namespace {

using Field = windowcore::WatchForm::Field;

// Starts hidden; check() shows it once there is a refusal to tell. Plain text keeps Qt from
// reading typed characters such as < as markup when a refusal quotes them.
QLabel* newReasonLabel(const QString& name, QWidget* parent) {
    auto* reason = new QLabel(parent);
    reason->setObjectName(name + QStringLiteral(".reason"));
    reason->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(windowcore::kReasonColour).name()));
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    reason->setVisible(false);
    return reason;
}

} // namespace

WatchDialog::WatchDialog(windowcore::WatchForm& form, QWidget* parent) : QDialog(parent), m_form(form) {
    setObjectName(QStringLiteral("watchDialog"));
    setWindowTitle(fromCoreText(m_form.title()));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Each field takes two grid rows, the box and then its reason: the first field uses rows 0 and
    // 1, the second 2 and 3. The field's value is also its index in m_boxes and m_reasons, so it
    // must stay below kFieldCount.
    for (const Field field : windowcore::WatchForm::kFields) {
        const QString name = QString::fromStdString(windowcore::WatchForm::objectName(field));
        auto* edit = new QLineEdit(fromCoreText(m_form.text(field)), this);
        edit->setObjectName(name);
        edit->setMinimumWidth(320);
        grid->addWidget(new QLabel(fromCoreText(windowcore::WatchForm::caption(field)), this), row, 0);
        grid->addWidget(edit, row++, 1);
        m_boxes[static_cast<int>(field)] = edit;
        m_reasons[static_cast<int>(field)] = newReasonLabel(name, this);
        grid->addWidget(m_reasons[static_cast<int>(field)], row++, 1);
        // Connected after the box has its first text, so filling it does not call check() while
        // later labels and the buttons are still missing.
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            m_form.setText(field, toCoreText(text));
            check();
        });
    }
    auto* channels = new QGroupBox(fromCoreText(windowcore::WatchForm::channelsCaption()), this);
    channels->setObjectName(QStringLiteral("watch.channels"));
    auto* channelLines = new QVBoxLayout(channels);
    for (std::size_t channel = 0; channel < m_form.channels().size(); ++channel) {
        auto* tick = new QCheckBox(fromCoreText(m_form.channels()[channel]), channels);
        // Set before the connection below, so the starting state is not reported back to the form
        // as a change.
        tick->setChecked(m_form.channelChecked(channel));
        channelLines->addWidget(tick);
        m_channels.push_back(tick);
        connect(tick, &QCheckBox::toggled, this,
                [this, channel](bool checked) { m_form.setChannelChecked(channel, checked); });
    }
    if (m_channels.empty())
        channelLines->addWidget(new QLabel(fromCoreText(windowcore::WatchForm::noChannelsText()), channels));
    grid->addWidget(channels, row++, 0, 1, 2);
    for (const std::string& line : m_form.keptLines()) {
        auto* kept = new QLabel(fromCoreText(line), this);
        kept->setTextFormat(Qt::PlainText);
        kept->setWordWrap(true);
        grid->addWidget(kept, row++, 0, 1, 2);
    }
    m_keptProblem = newReasonLabel(QStringLiteral("watch.kept"), this);
    grid->addWidget(m_keptProblem, row++, 0, 1, 2);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(fromCoreText(results::okButtonCaption()));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        // Enter in a box presses OK even while it is disabled.
        if (m_form.valid())
            accept();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(m_buttons, row, 0, 1, 2);
    // Must come last: check() uses every reason label, m_keptProblem and the OK button. Running it
    // here shows the refusals of a form that is already invalid when it opens.
    check();
}

void WatchDialog::check() {
    for (const Field field : windowcore::WatchForm::kFields) {
        const QString problem = fromCoreText(m_form.problem(field));
        m_reasons[static_cast<int>(field)]->setText(problem);
        // A hidden label takes no height in the grid, so a field without a refusal leaves no gap
        // under its box.
        m_reasons[static_cast<int>(field)]->setVisible(!problem.isEmpty());
    }
    const QString kept = fromCoreText(m_form.keptProblem());
    m_keptProblem->setText(kept);
    m_keptProblem->setVisible(!kept.isEmpty());
    okButton()->setEnabled(m_form.valid());
}

QPushButton* WatchDialog::okButton() const {
    return m_buttons->button(QDialogButtonBox::Ok);
}

} // namespace qtwindow

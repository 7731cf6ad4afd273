/*
 * Builds the template editing dialog and keeps its widgets in step with m_model. Picks, edits and
 * saves go to the model first; refresh() then redraws the dialog from what the model answers. The
 * name and text boxes are refilled only on construction and after a pick, because rewriting them
 * during typing would move the cursor.
 */
#include "window-qt/TemplateDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "window-qt/CoreText.h"

namespace qtwindow {

TemplateDialog::TemplateDialog(std::filesystem::path programDirectory, std::optional<results::Row> previewRow,
                               QWidget* parent)
    : QDialog(parent), m_model(std::move(programDirectory), std::move(previewRow)) {
    const windowcore::TemplateEditorModel::Captions& captions = windowcore::TemplateEditorModel::captions();
    setObjectName(QStringLiteral("templateDialog"));
    setWindowTitle(fromCoreText(captions.title));
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("templatePicker"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("templateName"));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("templateText"));
    auto* fields = new QLabel(fromCoreText(captions.fields), this);
    fields->setWordWrap(true);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("templateProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: #C00000;"));
    m_problem->setWordWrap(true);
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("templatePreview"));
    m_preview->setReadOnly(true);
    m_outcome = new QLabel(this);
    m_outcome->setObjectName(QStringLiteral("templateOutcome"));
    m_outcome->setWordWrap(true);
    m_save = new QPushButton(fromCoreText(captions.save), this);
    m_save->setObjectName(QStringLiteral("templateSave"));
    m_saveDefault = new QPushButton(fromCoreText(captions.saveDefault), this);
    m_saveDefault->setObjectName(QStringLiteral("templateSaveDefault"));
    auto* close = new QPushButton(fromCoreText(captions.close), this);
    close->setObjectName(QStringLiteral("templateClose"));

    auto* form = new QFormLayout;
    form->addRow(fromCoreText(captions.picked), m_picker);
    form->addRow(fromCoreText(captions.name), m_name);
    form->addRow(fromCoreText(captions.text), m_text);
    form->addRow(QString(), fields);
    form->addRow(QString(), m_problem);
    form->addRow(fromCoreText(captions.preview), m_preview);
    auto* buttons = new QHBoxLayout;
    // The stretch gives the outcome label the spare width, so its text can wrap while the buttons
    // keep their size.
    buttons->addWidget(m_outcome, 1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_saveDefault);
    buttons->addWidget(close);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    resize(560, 480);

    // activated comes only from the user's own choice, so refresh() can clear and refill the
    // picker without calling pick() again. The index counts in the order of the model's choices(),
    // as refresh() adds them.
    connect(m_picker, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_model.pick(index);
        refresh(true);
    });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& name) {
        m_model.setName(toCoreText(name));
        refresh(false);
    });
    // textChanged also fires for setPlainText(), unlike textEdited on the name box. Without the
    // m_filling check a refill would be sent back to the model as an edit and enter refresh() a
    // second time.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling)
            return;
        m_model.setText(toCoreText(m_text->toPlainText()));
        refresh(false);
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_model.save(false);
        refresh(false);
    });
    connect(m_saveDefault, &QPushButton::clicked, this, [this] {
        m_model.save(true);
        refresh(false);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    refresh(true);
}

void TemplateDialog::refresh(bool withText) {
    m_filling = true;
    // The list is rebuilt each time, since an edit or a save may change the choices. Clearing it
    // loses the current entry, so the model's picked() is set again afterwards.
    m_picker->clear();
    for (const std::string& choice : m_model.choices())
        m_picker->addItem(fromCoreText(choice));
    m_picker->setCurrentIndex(m_model.picked());
    if (withText) {
        m_name->setText(fromCoreText(m_model.name()));
        m_text->setPlainText(fromCoreText(m_model.text()));
    }
    // The widgets set from here on have no handlers connected, so they need no guard.
    m_filling = false;
    m_problem->setText(fromCoreText(m_model.problem()));
    m_preview->setPlainText(fromCoreText(m_model.preview()));
    m_outcome->setText(fromCoreText(m_model.outcome()));
    m_save->setEnabled(m_model.saveOffered());
    m_saveDefault->setEnabled(m_model.saveOffered());
}

} // namespace qtwindow

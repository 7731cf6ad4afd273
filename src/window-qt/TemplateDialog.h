#pragma once

#include <filesystem>
#include <optional>

#include <QDialog>

#include "results/ResultsList.h"
#include "window-core/TemplateEditorModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qtwindow {

/// 文案模板: draws windowcore::TemplateEditorModel (the picker, the name, the text, the live
/// preview, the refusal beside it and what saving did) and forwards every edit and click to it.
class TemplateDialog : public QDialog {
    Q_OBJECT

public:
    TemplateDialog(std::filesystem::path programDirectory, std::optional<results::Row> previewRow, QWidget* parent);

    const windowcore::TemplateEditorModel& model() const { return m_model; }

private:
    /// Shows what the model holds now; `withText` also refills the name and text boxes.
    void refresh(bool withText);

    windowcore::TemplateEditorModel m_model;
    QComboBox* m_picker = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_problem = nullptr;
    QPlainTextEdit* m_preview = nullptr;
    QLabel* m_outcome = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_saveDefault = nullptr;
    bool m_filling = false; // while the boxes are refilled from the model
};

} // namespace qtwindow

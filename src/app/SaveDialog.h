#pragma once

#include <QFileDialog>

namespace app {

/// The save dialog 通用对话框2: Qt's own file dialog (the same on every platform), saving,
/// proposing "Tarnel导出网址", one file type "文本文件（*.txt）" listing only *.txt files,
/// default suffix "txt", confirming before an existing file is overwritten, and accepting a
/// name only in a folder that exists.
class SaveDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit SaveDialog(QWidget* parent = nullptr);

    /// The caption of the one file type.
    static QString fileTypeCaption();
    /// The file name proposed when the program starts.
    static QString initialFileName();

    /// Refuses a name whose folder does not exist (with a warning, the dialog stays open);
    /// otherwise as QFileDialog::accept.
    void accept() override;
};

} // namespace app

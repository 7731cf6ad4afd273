#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include <QFileDialog>

namespace app {

/// A save dialog as the program's exports use it: Qt's own file dialog (the same on every
/// platform), saving, one file type listing only files with the default suffix, that suffix
/// added to a name typed without one, confirming before an existing file is overwritten, and
/// accepting a name only in a folder that exists. It remembers the last confirmed path and
/// proposes it at the next opening.
///
/// Built without arguments it is the link export's dialog 通用对话框2: proposing
/// "Tarnel导出网址", one file type "文本文件（*.txt）", default suffix "txt".
class SaveDialog : public QFileDialog {
    Q_OBJECT

public:
    /// Opens the dialog in place of exec(): receives the configured dialog and answers
    /// QDialog::Accepted or QDialog::Rejected (typically by calling its accept() or reject()).
    using Driver = std::function<int(QFileDialog& dialog)>;

    explicit SaveDialog(QWidget* parent = nullptr);
    /// A dialog for files of one type: `caption` is the file type as the list shows it,
    /// `suffix` the extension without its dot, `initialName` the name proposed first.
    SaveDialog(QWidget* parent, const QString& caption, const QString& suffix, const QString& initialName);

    /// One entry of the file type list.
    struct FileType {
        QString caption; // as the list shows it
        QString suffix;  // without its dot
    };
    /// A dialog offering several file types, the first selected at the first opening. The suffix
    /// added to a name typed without one is that of the type selected; a later opening selects
    /// the type of the path confirmed last.
    SaveDialog(QWidget* parent, const std::vector<FileType>& types, const QString& initialName);

    /// The caption of the link export's one file type.
    static QString fileTypeCaption();
    /// The file name the link export proposes when the program starts.
    static QString initialFileName();

    /// Opens the dialog in `startFolder`, proposing the last confirmed path (or the initial
    /// name), through `driver` when given and exec() otherwise. Answers true and sets `chosen`
    /// to the full path when a name is confirmed; false, `chosen` untouched, when cancelled.
    bool choose(const std::filesystem::path& startFolder, std::filesystem::path& chosen, const Driver& driver);

    /// Refuses a name whose folder does not exist (with a warning, the dialog stays open);
    /// otherwise as QFileDialog::accept, a name without a suffix getting the selected type's.
    void accept() override;

private:
    /// Selects the file type with `suffix` (the first when none has it) and its default suffix.
    void selectFileType(const QString& suffix);
    /// Makes the selected file type's suffix the one added to a name typed without one.
    void followSelectedFileType();
    /// The same for the file type `filter` (the name filter, or its caption alone).
    void followFileType(const QString& filter);

    std::vector<FileType> m_types;
    QString m_proposedFileName;
};

} // namespace app

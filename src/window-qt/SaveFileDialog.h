#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QFileDialog>

#include "window-core/SaveFlows.h"

namespace qtwindow {

/// A save dialog as the program's exports use it: Qt's own file dialog (the same on every
/// platform), saving, the file types of the export's windowcore::SaveFacts listing only files
/// with their suffix, the selected type's suffix added to a name typed without one, confirming
/// before an existing file is overwritten, and accepting a name only in a folder that exists.
/// What it opens with (folder, proposed name, type) is the windowcore::SaveFlow's offer.
class SaveFileDialog : public QFileDialog, public windowcore::SaveDialogView {
    Q_OBJECT

public:
    /// Opens the dialog in place of exec(): receives the configured dialog and answers
    /// QDialog::Accepted or QDialog::Rejected (typically by calling its accept() or reject()).
    using Driver = std::function<int(QFileDialog& dialog)>;

    /// The dialog of the export `which`; the link export's is 通用对话框2.
    SaveFileDialog(QWidget* parent, windowcore::Export which);

    /// Opens through the driver when one is set, exec() otherwise.
    void setDriver(Driver driver) { m_driver = std::move(driver); }

    /// windowcore::SaveDialogView: the path confirmed with the type selected, nothing when cancelled.
    std::optional<windowcore::SaveAnswer> askSavePath(const windowcore::SaveOffer& offer) override;

    /// Refuses a name whose folder does not exist (with a warning, the dialog stays open);
    /// otherwise as QFileDialog::accept, a name without a suffix getting the selected type's.
    void accept() override;

private:
    /// Makes the selected file type's suffix the one added to a name typed without one.
    void followSelectedFileType();
    /// The same for the file type `filter` (the name filter, or its caption alone).
    void followFileType(const QString& filter);
    /// The index of the file type `filter` (as followFileType reads it); 0 when none.
    std::size_t typeOf(const QString& filter) const;

    struct FileType {
        QString caption; // as the list shows it
        QString suffix;  // without its dot
    };
    std::vector<FileType> m_types;
    Driver m_driver;
};

} // namespace qtwindow

#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <windows.h>

#include <commdlg.h>

#include "window-core/SaveFlows.h"

namespace win32window {

/// Windows' own save dialog as every export of the window uses it (windowcore::SaveDialogView):
/// the offer's file types with the one given selected, that type's suffix added to a name typed
/// without one, a confirmation before an existing file is replaced, only a folder that exists,
/// the system's own title. It opens in the offer's folder proposing its name (the path confirmed
/// last, or the export's initial name). Modal over the owner given.
class SaveFileDialog : public windowcore::SaveDialogView {
public:
    /// Opens the configured dialog in place of GetSaveFileNameW (tests): answers what it would,
    /// writing the chosen path into the dialog's file buffer.
    using Driver = std::function<bool(OPENFILENAMEW& dialog)>;

    /// The window the dialog opens over.
    void setOwner(HWND owner) { m_owner = owner; }
    void setDriver(Driver driver) { m_driver = std::move(driver); }

    std::optional<windowcore::SaveAnswer> askSavePath(const windowcore::SaveOffer& offer) override;

private:
    HWND m_owner = nullptr;
    Driver m_driver;
};

} // namespace win32window

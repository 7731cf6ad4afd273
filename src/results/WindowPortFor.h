#pragma once

#include <filesystem>
#include <string>

#include "results/WindowThreadPort.h"

namespace results {

/// A desktop window's port: the calls the core makes of the window reach the window object's own
/// functions of the same names (boxText, setBoxText, shopTypeSelection, setStartButtonEnabled,
/// runSaveDialog), on its thread. What differs between windows stays with each window's port:
/// how to reach the window's thread (onWindowThread, wakeWindowThread), how its status bar paints
/// (showStatusText) and which object holds its list (beginListStep, endListStep).
template <class Window> class WindowPortFor : public WindowThreadPort {
protected:
    explicit WindowPortFor(Window& window) : m_window(window) {}

    std::string shownBoxText(Box box) const override { return m_window.boxText(box); }
    void showBoxText(Box box, const std::string& text) override { m_window.setBoxText(box, text); }
    int shownShopTypeSelection() const override { return m_window.shopTypeSelection(); }
    void showStartButtonEnabled(bool enabled) override { m_window.setStartButtonEnabled(enabled); }
    bool askForSaveFile(const std::filesystem::path& startFolder, std::filesystem::path& chosen) override {
        return m_window.runSaveDialog(startFolder, chosen);
    }

    Window& window() const { return m_window; }

private:
    Window& m_window;
};

} // namespace results

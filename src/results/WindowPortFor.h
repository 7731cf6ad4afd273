#pragma once

#include <filesystem>
#include <string>
#include <type_traits>

#include "results/WindowThreadPort.h"

namespace results {

/// A desktop window's port: the calls the core makes of the window reach the window object's own
/// functions of the same names, on its thread: boxText, setBoxText, shopTypeSelection,
/// setStartButtonEnabled, setStatusText(part, text, paintNow), runSaveDialog, and the list's
/// steps through resultsTable() (beginStep, endStep(Appends), rows()). Only how to reach the
/// window's thread (onWindowThread, wakeWindowThread) stays with each window's port.
template <class Window> class WindowPortFor : public WindowThreadPort {
protected:
    explicit WindowPortFor(Window& window) : m_window(window) {}

    std::string shownBoxText(Box box) const override { return m_window.boxText(box); }
    void showBoxText(Box box, const std::string& text) override { m_window.setBoxText(box, text); }
    int shownShopTypeSelection() const override { return m_window.shopTypeSelection(); }
    void showStartButtonEnabled(bool enabled) override { m_window.setStartButtonEnabled(enabled); }
    // Texts of a run's steps are painted at the window's pace; all others at once.
    void showStatusText(int part, const std::string& text, StatusPaint paint) override {
        m_window.setStatusText(part, text, paint == StatusPaint::Now);
    }
    ResultsList& beginListStep() override {
        auto& table = m_window.resultsTable();
        table.beginStep();
        return table.rows();
    }
    void endListStep(ListStep step) override {
        using Appends = typename std::remove_reference_t<decltype(m_window.resultsTable())>::Appends;
        m_window.resultsTable().endStep(step == ListStep::AppendsMayWait ? Appends::MayWait : Appends::AnnounceNow);
    }
    bool askForSaveFile(const std::filesystem::path& startFolder, std::filesystem::path& chosen) override {
        return m_window.runSaveDialog(startFolder, chosen);
    }

    Window& window() const { return m_window; }

private:
    Window& m_window;
};

} // namespace results

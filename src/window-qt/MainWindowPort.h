#pragma once

#include <filesystem>
#include <string>

#include <QObject>

#include "results/WindowThreadPort.h"

namespace qtwindow {

class MainWindow;

/// The main window as the core sees it: calls from the collection worker reach the window's
/// thread as queued Qt calls (see results::WindowThreadPort for the rules they follow).
class MainWindowPort : public results::WindowThreadPort {
public:
    explicit MainWindowPort(MainWindow& window);
    ~MainWindowPort() override;

protected:
    bool onWindowThread() const override;
    void wakeWindowThread() override;
    std::string shownBoxText(results::Box box) const override;
    void showBoxText(results::Box box, const std::string& text) override;
    int shownShopTypeSelection() const override;
    void showStartButtonEnabled(bool enabled) override;
    void showStatusText(int part, const std::string& text, StatusPaint paint) override;
    results::ResultsList& beginListStep() override;
    void endListStep(ListStep step) override;
    bool askForSaveFile(const std::filesystem::path& startFolder, std::filesystem::path& chosen) override;

private:
    MainWindow& m_window;
    QObject m_context; // lives on the window's thread; a wake still queued dies with it
};

} // namespace qtwindow

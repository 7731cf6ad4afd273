#pragma once

#include <QObject>

#include "results/WindowPortFor.h"

namespace qtwindow {

class MainWindow;

/// The main window as the core sees it: calls from the collection worker reach the window's
/// thread as queued Qt calls (see results::WindowThreadPort for the rules they follow).
class MainWindowPort : public results::WindowPortFor<MainWindow> {
public:
    explicit MainWindowPort(MainWindow& window);
    ~MainWindowPort() override;

protected:
    bool onWindowThread() const override;
    void wakeWindowThread() override;

private:
    QObject m_context; // lives on the window's thread; a wake still queued dies with it
};

} // namespace qtwindow

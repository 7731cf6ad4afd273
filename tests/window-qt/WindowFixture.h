#pragma once

#include <string>

#include <QString>

#include "window-qt/AppState.h"
#include "window-qt/MainWindow.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace apptest {

/// A main window over its own process-wide values and a temporary program directory.
/// Build it with new/delete or as a local; a worker thread that calls its port must have
/// been joined before it goes.
struct TestWindow {
    explicit TestWindow(std::string keywordBaseUrl = "http://127.0.0.1:9",
                        std::string searchBaseUrl = "http://127.0.0.1:9")
        : window(state, dir.path(), std::move(keywordBaseUrl), std::move(searchBaseUrl)) {}

    testsupport::TempDir dir;
    qtwindow::AppState state;
    qtwindow::MainWindow window;
};

/// A GBK text from a UTF-8 literal, and a QString from one.
inline std::string gbk(const char* utf8) {
    return text::gbk(utf8);
}
inline QString qs(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace apptest

// The program entry: the HTTP library, the application, the process-wide values, the main
// window and its message loop, then an orderly shutdown.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QApplication>

#include "window-qt/AppState.h"
#include "window-qt/MainWindow.h"
#include "window-qt/QtTranslations.h"
#include "window-qt/WindowClass.h"
#include "window-qt/StartUpCheck.h"
#include "os/ProgramDirectory.h"
#include "os/Version.h"
#include "settings/Settings.h"
#include "web/Transfer.h"
#include "window-core/WindowCommandLine.h"

namespace {

// Qt aborts without a word a user could act on when it finds no display: a platform named
// (the -platform option, QT_QPA_PLATFORM) is Qt's to judge; without one, Qt needs X or Wayland.
bool noDisplay(const std::vector<std::string_view>& arguments) {
    for (const std::string_view argument : arguments) {
        if (argument == "-platform" || argument.starts_with("-platform="))
            return false;
    }
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    // The options of the window's own are answered before Qt looks for a display; every other
    // argument is left to Qt.
    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    switch (windowcore::windowCommand(arguments)) {
    case windowcore::WindowCommand::PrintVersion:
        std::fputs(windowcore::windowVersionText().c_str(), stdout);
        return 0;
    case windowcore::WindowCommand::PrintHelp:
        std::fputs(windowcore::windowHelpText().c_str(), stdout);
        return 0;
    case windowcore::WindowCommand::OpenWindow:
        break;
    }
    if (noDisplay(arguments)) {
        std::fputs(windowcore::noDisplayText().c_str(), stderr);
        return text::kExitCannotStart;
    }
    // Before any thread starts.
    web::initialiseHttp();
    // Qt names its hidden helper windows after the application; a name apart from the main
    // window's title keeps a search for that title (as desktop automation does) on the window.
    QCoreApplication::setApplicationName(QStringLiteral("affiliate-collector"));
    // The desktop entry (kestrava.desktop) that the window belongs to, for its icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrava"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(os::kVersion));
    QApplication application(argc, argv);
    qtwindow::installChineseQtTexts(application);
    if (const std::optional<int> status = qtwindow::refuseToStart())
        return *status;

    auto state = std::make_unique<qtwindow::AppState>();
    int exitCode = 0;
    {
        // Beside the program when data/ is there (a build tree, an unpacked archive), otherwise
        // a folder of the user's own.
        const os::ProgramDirectory programDirectory = os::programDirectory();
        const settings::Settings builtIn = settings::defaults();
        qtwindow::MainWindow window(*state, programDirectory.path, builtIn.platform.keywordBase,
                                    builtIn.platform.searchBase);
        qtwindow::nameWindowClass(window);
        window.setUserFolderUnavailable(programDirectory.userFolderUnavailable);
        window.startUp();
        exitCode = application.exec();
        // Closing the window stopped any run; the window goes before the values it used.
    }
    state.reset();
    return exitCode;
}

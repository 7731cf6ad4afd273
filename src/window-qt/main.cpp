// The program entry: the HTTP library, the application, the process-wide values, the main
// window and its message loop, then an orderly shutdown.
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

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

int main(int argc, char* argv[]) {
    // The one option of the window's own, answered before Qt looks for a display; every other
    // argument is left to Qt.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") {
            std::printf("kestrava %s\n", os::kVersion);
            return 0;
        }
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
    app::installChineseQtTexts(application);
    if (const std::optional<int> status = app::refuseToStart())
        return *status;

    auto state = std::make_unique<app::AppState>();
    int exitCode = 0;
    {
        // Beside the program when data/ is there (a build tree, an unpacked archive), otherwise
        // a folder of the user's own.
        const os::ProgramDirectory programDirectory = os::programDirectory();
        const settings::Settings builtIn = settings::defaults();
        app::MainWindow window(*state, programDirectory.path, builtIn.platform.keywordBase,
                               builtIn.platform.searchBase);
        app::nameWindowClass(window);
        window.setUserFolderUnavailable(programDirectory.userFolderUnavailable);
        window.startUp();
        exitCode = application.exec();
        // Closing the window stopped any run; the window goes before the values it used.
    }
    state.reset();
    return exitCode;
}

// The program entry of kestrava.exe: the HTTP library, the process-wide values, the main
// window and its message loop, then an orderly shutdown.
#include <memory>

#include <windows.h>

#include "window-win32/AppState.h"
#include "window-win32/MainWindow.h"
#include "window-win32/WideText.h"
#include "os/ProgramDirectory.h"
#include "settings/Settings.h"
#include "text/Codepage.h"
#include "web/Transfer.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Without the system's GBK code page every Chinese text would turn into "?".
    if (const std::string problem = text::gbkConversionProblem(); !problem.empty()) {
        const std::wstring message = win32window::wide("无法启动：本系统不能转换GBK文字，所有中文都会变成“?”。\n\n") +
                                     win32window::wide(problem);
        MessageBoxW(nullptr, message.c_str(), L"Kestrava", MB_OK | MB_ICONERROR);
        return 2; // as the Qt window: it cannot start
    }
    // Before any thread starts.
    web::initialiseHttp();
    auto state = std::make_unique<win32window::AppState>();
    int exitCode = 0;
    {
        // Beside the program when data/ is there (an installation, an unpacked archive),
        // otherwise %LOCALAPPDATA%\Kestrava.
        const os::ProgramDirectory programDirectory = os::programDirectory();
        const settings::Settings builtIn = settings::defaults();
        win32window::MainWindow window(*state, programDirectory.path, builtIn.platform.keywordBase,
                                       builtIn.platform.searchBase);
        if (!window.create(true))
            return 1;
        window.setUserFolderUnavailable(programDirectory.userFolderUnavailable);
        window.startUp();
        exitCode = win32window::runMessageLoop(window.handle());
        // Closing the window stopped any run; the window goes before the values it used.
    }
    state.reset();
    return exitCode;
}

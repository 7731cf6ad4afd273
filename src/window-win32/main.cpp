// The program entry of kestrava.exe: the HTTP library, the process-wide values, the main
// window and its message loop, then an orderly shutdown.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <shellapi.h> // after windows.h, whose types it uses

#include "window-win32/AppState.h"
#include "window-win32/MainWindow.h"
#include "window-win32/StandardOutput.h"
#include "window-win32/WideText.h"
#include "os/ProgramDirectory.h"
#include "settings/Settings.h"
#include "text/Codepage.h"
#include "text/StartUpRefusal.h"
#include "web/Transfer.h"
#include "window-core/WindowCommandLine.h"

namespace {

// The program's own arguments, without its name, as the core's command-line rule reads them.
// Only ASCII options are the program's own; other characters need not survive.
std::vector<std::string> arguments() {
    std::vector<std::string> list;
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            std::string argument;
            for (const wchar_t* c = wide[i]; *c != L'\0'; ++c)
                argument.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
            list.push_back(std::move(argument));
        }
        LocalFree(wide);
    }
    return list;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // --version and --help print and end before any window.
    const std::vector<std::string> given = arguments();
    const std::vector<std::string_view> options(given.begin(), given.end());
    switch (windowcore::windowCommand(options)) {
    case windowcore::WindowCommand::PrintVersion:
        return win32window::printToStandardOutput(windowcore::windowVersionText()) ? 0 : 1;
    case windowcore::WindowCommand::PrintHelp:
        return win32window::printToStandardOutput(windowcore::windowHelpText()) ? 0 : 1;
    case windowcore::WindowCommand::OpenWindow:
        break;
    }
    // Without the system's GBK code page every Chinese text would turn into "?".
    if (const std::string problem = text::gbkConversionProblem(); !problem.empty()) {
        const std::wstring message = win32window::wide(text::startUpRefusalBoxText(problem));
        MessageBoxW(nullptr, message.c_str(), L"Kestrava", MB_OK | MB_ICONERROR);
        return text::kExitCannotStart;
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

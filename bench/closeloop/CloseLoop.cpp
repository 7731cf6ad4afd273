// Closes the program's window at 50 moments of its life: before the first answer, as rows come
// in and at set times of a run (the worker anywhere in a page step), right after a filter click, while the export's
// save dialog is open and right after an export. Each time the window runs in a process of its own, set up as the
// program's entry sets it up, against a sample platform on a loopback port, in a fresh program directory. A moment
// passes when that process exits with code 0 within one second of the close and the program directory holds only whole
// files.
//
//   build/bench/close_loop            # prints one line per moment, then "N passed, N failed"
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb works).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include "SamplePlatform.h"
#include "window-qt/AppState.h"
#include "window-qt/CoreText.h"
#include "window-qt/MainWindow.h"
#include "window-qt/ResultsTable.h"
#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "web/Transfer.h"

extern char** environ;

namespace {

// What happens before the close, and how long the closing process may take.
enum class Kind {
    Waiting,  // after the start click, before the first answer (a slow platform)
    Rows,     // once the list holds `value` rows: mostly in the middle of a page step
    Timed,    // `value` ms after the start click
    Filter,   // a commission filter click once the list holds `value` rows, the close queued first
    Dialog,   // the export's dialog opened once the list holds `value` rows; closed while it shows
    AfterRun, // the run ended, the export's dialog open, closed `value` ms after it showed
    Exported, // an export confirmed once the list holds `value` rows, the close queued first
};

struct Moment {
    Kind kind;
    int value;
};

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Waiting:
        return "before the first answer";
    case Kind::Rows:
        return "once rows are listed";
    case Kind::Timed:
        return "after a time";
    case Kind::Filter:
        return "during a filter";
    case Kind::Dialog:
        return "in the export dialog, run going";
    case Kind::AfterRun:
        return "in the export dialog, run over";
    case Kind::Exported:
        return "right after an export";
    }
    return "?";
}

std::vector<Moment> moments() {
    std::vector<Moment> all;
    for (int ms : {0, 1, 5, 20, 50, 100, 150, 200, 300, 450})
        all.push_back({Kind::Waiting, ms});
    for (int rows : {1, 2, 7, 19, 23, 40, 41, 77, 120, 133, 181, 222, 260, 301, 345})
        all.push_back({Kind::Rows, rows});
    for (int ms : {10, 60, 150, 300, 600})
        all.push_back({Kind::Timed, ms});
    for (int rows : {1, 30, 90, 170, 250})
        all.push_back({Kind::Filter, rows});
    for (int rows : {1, 40, 120, 200, 280})
        all.push_back({Kind::Dialog, rows});
    for (int ms : {0, 10, 50, 100, 200})
        all.push_back({Kind::AfterRun, ms});
    for (int rows : {1, 60, 150, 230, 330})
        all.push_back({Kind::Exported, rows});
    return all;
}

const char* const kKeywords = "男装\r\n女装\r\n童装\r\n鞋\r\n包";

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// ---- the window's process ----

int runWindow(int argc, char** argv, Moment moment, const std::string& baseUrl, const std::filesystem::path& dir) {
    web::initialiseHttp();
    QCoreApplication::setApplicationName(QStringLiteral("affiliate-collector"));
    QApplication application(argc, argv);
    auto state = std::make_unique<qtwindow::AppState>();
    int exitCode = 0;
    {
        qtwindow::MainWindow window(*state, dir, baseUrl, baseUrl);
        window.startUp();
        results::WindowPort& port = window.port();
        port.setBoxText(results::Box::SearchKeywords, text::gbk(kKeywords));
        port.setBoxText(results::Box::CommissionLow, "-1");
        port.setBoxText(results::Box::CommissionHigh, "100000");
        auto button = [&window](const char* name) { return window.findChild<QPushButton*>(QString::fromUtf8(name)); };
        // The close as a window manager's close request ends in it; the moment and the rows
        // then in the list go to the loop first.
        auto close = [&window] {
            std::printf("closing %lld %d\n", monotonicNs(), window.resultsTable().rowCount());
            std::fflush(stdout);
            window.close();
        };
        auto queueClose = [&window, close] { QTimer::singleShot(0, &window, close); };
        const int rows = moment.value;
        auto listHolds = [&window, rows] { return window.resultsTable().rowCount() >= rows; };
        auto runOver = [&] { return button("按钮_高佣开始采集")->isEnabled(); };
        // Dialog moments: a dialog opened by the export click is handled from timers running
        // in its own loop.
        auto whenDialogShows = [&](std::function<void(QFileDialog&)> act) {
            auto* poll = new QTimer(&window);
            poll->setInterval(1);
            QObject::connect(poll, &QTimer::timeout, [poll, act] {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    poll->stop();
                    act(*dialog);
                }
            });
            poll->start();
        };

        auto* watch = new QTimer(&window);
        watch->setInterval(1);
        bool done = false;
        QObject::connect(watch, &QTimer::timeout, [&] {
            if (done)
                return;
            switch (moment.kind) {
            case Kind::Waiting:
            case Kind::Timed:
                return; // single shots below
            case Kind::Rows:
                if (listHolds() || runOver()) {
                    done = true;
                    close();
                }
                return;
            case Kind::Filter:
                if (listHolds() || runOver()) {
                    done = true;
                    queueClose();
                    button("按钮_高佣金过滤")->click();
                }
                return;
            case Kind::Dialog:
            case Kind::AfterRun:
                if ((moment.kind == Kind::Dialog && (listHolds() || runOver())) ||
                    (moment.kind == Kind::AfterRun && runOver())) {
                    done = true;
                    const int waitMs = moment.kind == Kind::AfterRun ? moment.value : 0;
                    whenDialogShows([&, waitMs](QFileDialog& dialog) { QTimer::singleShot(waitMs, &dialog, close); });
                    QTimer::singleShot(0, &window, [&] { button("按钮_高佣导出网址")->click(); });
                }
                return;
            case Kind::Exported:
                if (listHolds() || runOver()) {
                    done = true;
                    whenDialogShows([&](QFileDialog& dialog) {
                        dialog.selectFile(qtwindow::fromPath(dir / "links.txt"));
                        queueClose();
                        QMetaObject::invokeMethod(&dialog, "accept");
                    });
                    QTimer::singleShot(0, &window, [&] { button("按钮_高佣导出网址")->click(); });
                }
                return;
            }
        });
        QTimer::singleShot(0, &window, [&] {
            button("按钮_高佣开始采集")->click();
            if (moment.kind == Kind::Waiting || moment.kind == Kind::Timed)
                QTimer::singleShot(moment.value, &window, close);
            watch->start();
        });
        exitCode = application.exec();
    }
    state.reset();
    return exitCode;
}

// ---- the loop ----

struct Verdict {
    bool passed = false;
    std::string detail;
};

// Every file the program may leave, each whole: the keyword file exactly as typed, an export
// of complete link lines, nothing else (no temporary file of an unfinished write).
std::string unwholeFiles(const std::filesystem::path& dir) {
    std::string problems;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::filesystem::path relative = std::filesystem::relative(entry.path(), dir);
        const std::string name = relative.string(); // UTF-8 on Linux
        if (entry.is_directory()) {
            if (name != "data")
                problems += " unexpected folder " + name + ";";
            continue;
        }
        const std::string bytes = os::readWholeFile(entry.path()).value_or("<unreadable>");
        if (name == "高佣搜索关键词.txt") {
            if (bytes != text::gbk(kKeywords))
                problems += " keyword file differs;";
        } else if (name == "links.txt") {
            std::istringstream lines(bytes);
            std::string line;
            std::size_t complete = 0;
            while (std::getline(lines, line)) {
                if (line.size() < 2 || line.back() != '\r' || line.rfind("http://item.example/item.htm?id=", 0) != 0)
                    problems += " broken export line;";
                complete += line.size() + 1;
            }
            if (complete != bytes.size())
                problems += " export ends mid-line;";
        } else {
            problems += " unexpected file " + name + ";";
        }
    }
    return problems;
}

Verdict runMoment(const char* self, std::size_t number, const std::string& baseUrl) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.path() / "data");
    const std::filesystem::path output = dir.path().parent_path() / (dir.path().filename().string() + ".out");
    const std::string numberText = std::to_string(number);
    const std::string dirText = dir.path().string();
    std::vector<char*> arguments{const_cast<char*>(self),
                                 const_cast<char*>("--window"),
                                 const_cast<char*>(numberText.c_str()),
                                 const_cast<char*>(baseUrl.c_str()),
                                 const_cast<char*>(dirText.c_str()),
                                 nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {false, "cannot start: " + std::string(std::strerror(spawned))};

    // A process that never ends is a failure too; it is stopped after 30 s.
    int status = 0;
    const long long started = monotonicNs();
    long long exitedAt = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            exitedAt = monotonicNs();
            break;
        }
        if (monotonicNs() - started > 30000000000LL) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            std::filesystem::remove(output);
            return {false, "still running after 30 s"};
        }
        usleep(200);
    }
    std::string printed = os::readWholeFile(output).value_or("");
    std::filesystem::remove(output);
    long long closedAt = 0;
    int rowsAtClose = 0;
    const std::size_t at = printed.find("closing ");
    if (at != std::string::npos)
        std::sscanf(printed.c_str() + at, "closing %lld %d", &closedAt, &rowsAtClose);
    const std::string exported = os::readWholeFile(dir.path() / "links.txt").value_or("");

    Verdict verdict;
    std::ostringstream detail;
    if (WIFEXITED(status))
        detail << "exit " << WEXITSTATUS(status);
    else
        detail << "killed by signal " << WTERMSIG(status);
    const double exitMs = closedAt > 0 ? static_cast<double>(exitedAt - closedAt) / 1e6 : -1;
    if (closedAt > 0)
        detail << ", exited " << static_cast<long long>(exitMs) << " ms after the close with " << rowsAtClose
               << " rows";
    else
        detail << ", never closed";
    const std::string files = unwholeFiles(dir.path());
    if (!exported.empty())
        detail << ", " << std::count(exported.begin(), exported.end(), '\n') << " links exported";
    detail << (files.empty() ? ", files whole" : "," + files);
    verdict.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 && closedAt > 0 && exitMs < 1000 && files.empty();
    verdict.detail = detail.str();
    return verdict;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::vector<Moment> all = moments();
    if (argc == 5 && std::string(argv[1]) == "--window") {
        const auto number = static_cast<std::size_t>(std::atoi(argv[2]));
        if (number >= all.size())
            return 2;
        int childArgc = 1;
        return runWindow(childArgc, argv, all[number], argv[3], std::filesystem::path(argv[4]));
    }
    if (argc != 1) {
        std::cerr << "usage: close_loop\n";
        return 2;
    }

    // Two platforms: one that answers after a second (the first answer is still out at every
    // Waiting moment), one that answers at once with 10 pages for every keyword.
    sampleplatform::SamplePlatform slow;
    sampleplatform::SamplePlatform quick;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = 10;
    options.delayMs = 1000;
    if (slow.start(options) < 0)
        return 1;
    options.delayMs = 2;
    if (quick.start(options) < 0)
        return 1;

    int passed = 0;
    int failed = 0;
    for (std::size_t number = 0; number < all.size(); ++number) {
        const Moment& moment = all[number];
        const sampleplatform::SamplePlatform& platform = moment.kind == Kind::Waiting ? slow : quick;
        const Verdict verdict = runMoment(argv[0], number, "http://127.0.0.1:" + std::to_string(platform.port()));
        std::printf("%2zu %-32s %4d  %s  %s\n", number + 1, kindName(moment.kind), moment.value,
                    verdict.passed ? "ok  " : "FAIL", verdict.detail.c_str());
        std::fflush(stdout);
        (verdict.passed ? passed : failed)++;
    }
    slow.stop();
    quick.stop();
    std::printf("close loop: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

// One collection run in the real window (offscreen unless QT_QPA_PLATFORM says otherwise)
// against a sample platform started by the caller, for bench/scale/run-figures: the caller
// times the platform's requests itself, so this program only drives the window and reports.
//
//   build/bench/window_scale_run --base URL --keywords FILE [--pages N] [--history on|off]
//                                [--browse]
//
// Prints `key=value` lines: rows, run_ms (click to the enabled button), peak_kb (VmHWM after
// the run), and with --browse sort_title_ms / sort_commission_ms (a header click until the view
// is repainted), scroll_median_ms / scroll_worst_ms (one jump of the scroll bar's handle and its
// repaint, over 200 jumps from the top to the bottom) and peak_end_kb.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include "WindowDriving.h"
#include "window-qt/AppState.h"
#include "window-qt/MainWindow.h"
#include "window-qt/ResultsTable.h"
#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "web/Transfer.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::string(key).size());
    }
    return -1;
}

// The keyword file (UTF-8, one per line) as the box holds it: GBK, CR LF between keywords.
std::string keywordBoxText(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::string box;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (!box.empty())
            box += "\r\n";
        box += text::gbk(line);
    }
    return box;
}

// A header click, until the view has been repainted.
double timedHeaderClick(qtwindow::MainWindow& window, QTableView* view, int column) {
    const Clock::time_point begin = Clock::now();
    emit view->horizontalHeader()->sectionClicked(column);
    QApplication::processEvents();
    window.repaint();
    return millisecondsSince(begin);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string base;
    std::string keywordFile;
    std::string pages = "10";
    bool history = false;
    bool browse = false;
    for (int at = 1; at < argc; ++at) {
        const std::string option = argv[at];
        const bool hasValue = at + 1 < argc;
        if (option == "--base" && hasValue)
            base = argv[++at];
        else if (option == "--keywords" && hasValue)
            keywordFile = argv[++at];
        else if (option == "--pages" && hasValue)
            pages = argv[++at];
        else if (option == "--history" && hasValue)
            history = std::string(argv[++at]) == "on";
        else if (option == "--browse")
            browse = true;
        else {
            std::fprintf(stderr, "window_scale_run: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (base.empty() || keywordFile.empty()) {
        std::fprintf(stderr, "usage: window_scale_run --base URL --keywords FILE [--pages N] [--history on|off] "
                             "[--browse]\n");
        return 2;
    }
    web::initialiseHttp();
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "data");
    os::writeWholeFile(dir.path() / "data" / "settings.toml",
                       "[platform]\nsearch_base = \"" + base + "\"\nkeyword_base = \"" + base +
                           "\"\n\n[history]\nkeep = " + (history ? "true" : "false") + "\n");
    qtwindow::AppState state;
    qtwindow::MainWindow window(state, dir.path(), base, base);
    window.startUp();
    results::WindowPort& port = window.port();
    port.setBoxText(results::Box::SearchKeywords, keywordBoxText(keywordFile));
    port.setBoxText(results::Box::PagesPerKeyword, pages);
    // Every item is kept however near its end, as the sample platform's dates would drop some.
    port.setBoxText(results::Box::DaysLeft, "0");
    QApplication::processEvents();

    auto* start = window.findChild<QPushButton*>(QStringLiteral("按钮_高佣开始采集"));
    const Clock::time_point begin = Clock::now();
    start->click();
    // Waited for in an event loop, as the program's own waits: a loop of processEvents with a
    // time limit never sleeps and would take a core from the run it measures.
    if (!start->isEnabled()) {
        QEventLoop loop;
        benchwindow::EnabledWatcher watcher(start, loop);
        loop.exec();
    }
    const double runMs = millisecondsSince(begin);
    // Whatever the history still writes after the button is enabled belongs to the run too.
    QApplication::processEvents();
    const int rows = window.resultsTable().rowCount();
    std::printf("rows=%d\nrun_ms=%.1f\npeak_kb=%ld\n", rows, runMs, statusKb("VmHWM:"));

    if (browse) {
        auto* view = window.findChild<QTableView*>();
        std::printf("sort_commission_ms=%.1f\n", timedHeaderClick(window, view, 7));
        std::printf("sort_title_ms=%.1f\n", timedHeaderClick(window, view, 1));
        // 200 jumps spread from the top to the bottom, each one repainted: a drag of the
        // scroll bar's handle through the whole list.
        QScrollBar* bar = view->verticalScrollBar();
        constexpr int kJumps = 200;
        std::vector<double> jumpMs;
        for (int jump = 0; jump <= kJumps; ++jump) {
            const Clock::time_point jumpBegin = Clock::now();
            bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * jump / kJumps));
            view->viewport()->repaint();
            jumpMs.push_back(millisecondsSince(jumpBegin));
        }
        std::sort(jumpMs.begin(), jumpMs.end());
        std::printf("scroll_median_ms=%.2f\nscroll_worst_ms=%.2f\n", jumpMs[jumpMs.size() / 2], jumpMs.back());
        std::printf("peak_end_kb=%ld\n", statusKb("VmHWM:"));
    }
    std::fflush(stdout);
    return 0;
}

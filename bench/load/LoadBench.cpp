// A long collection run in the real window: 200 keywords x 10 pages against the sample
// platform, then filters and exports over the full list. Prints the rows collected, the time
// of the run, the median time of one commission filter and of one export (each clicked five
// times), and the peak memory of the process (VmHWM, which includes the in-process platform).
//
//   build/bench/load_bench [--keywords N] [--pages N]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPushButton>

#include "WindowDriving.h"
#include "SamplePlatform.h"
#include "window-qt/AppState.h"
#include "window-qt/CoreText.h"
#include "window-qt/MainWindow.h"
#include "window-qt/ResultsTable.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "web/Transfer.h"

namespace {

long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::string(key).size());
    }
    return -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int keywordCount = 200;
    int pages = 10;
    for (int at = 1; at + 1 < argc; at += 2) {
        const std::string option = argv[at];
        if (option == "--keywords")
            keywordCount = std::max(1, std::atoi(argv[at + 1]));
        else if (option == "--pages")
            pages = std::max(1, std::atoi(argv[at + 1]));
    }
    web::initialiseHttp();
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = pages;
    if (platform.start(options) < 0) {
        std::fprintf(stderr, "load_bench: no port for the platform\n");
        return 1;
    }
    const std::string baseUrl = "http://127.0.0.1:" + std::to_string(platform.port());

    testsupport::TempDir dir;
    qtwindow::AppState state;
    qtwindow::MainWindow window(state, dir.path(), baseUrl, baseUrl);
    window.startUp();
    results::WindowPort& port = window.port();
    std::string keywords;
    const char* const stems[] = {"男装", "女装", "童装", "鞋", "包", "帽", "袜", "裙"};
    for (int k = 0; k < keywordCount; ++k) {
        if (k > 0)
            keywords += "\r\n";
        keywords += text::gbk(stems[k % 8]) + std::to_string(k / 8 + 1);
    }
    port.setBoxText(results::Box::SearchKeywords, keywords);
    port.setBoxText(results::Box::PagesPerKeyword, std::to_string(pages));
    // Bounds that keep every row: the filter rebuilds the whole list.
    port.setBoxText(results::Box::CommissionLow, "-1");
    port.setBoxText(results::Box::CommissionHigh, "100000");
    int exports = 0;
    window.setSaveDialogDriver([&](QFileDialog& dialog) {
        dialog.selectFile(qtwindow::fromPath(dir.path() / ("links" + std::to_string(++exports) + ".txt")));
        return int(QDialog::Accepted);
    });

    auto* start = window.findChild<QPushButton*>(QStringLiteral("按钮_高佣开始采集"));
    auto* filter = window.findChild<QPushButton*>(QStringLiteral("按钮_高佣金过滤"));
    auto* exportButton = window.findChild<QPushButton*>(QStringLiteral("按钮_高佣导出网址"));
    QElapsedTimer run;
    run.start();
    start->click();
    // Waited for in an event loop, as the program's own waits: a loop of processEvents with a
    // time limit never sleeps and would take a core from the run it measures.
    if (!start->isEnabled()) {
        QEventLoop loop;
        benchwindow::EnabledWatcher watcher(start, loop);
        loop.exec();
    }
    const double runSeconds = static_cast<double>(run.elapsed()) / 1000.0;
    const int rows = window.resultsTable().rowCount();
    const long afterRunKb = statusKb("VmHWM:");

    std::vector<double> filterMs;
    std::vector<double> exportMs;
    for (int k = 0; k < 5; ++k) {
        QElapsedTimer timer;
        timer.start();
        filter->click();
        QApplication::processEvents();
        filterMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        exportButton->click();
        exportMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    platform.stop();
    std::printf("load: %d keywords x %d pages, %zu requests, %d rows in %.1f s\n", keywordCount, pages,
                platform.requests().size(), rows, runSeconds);
    std::printf("load: filter (all %d rows kept) median %.1f ms of 5\n", window.resultsTable().rowCount(),
                median(filterMs));
    std::printf("load: export median %.1f ms of 5\n", median(exportMs));
    std::printf("load: peak memory %.1f MB after the run, %.1f MB at the end (limit 200 MB)\n",
                static_cast<double>(afterRunKb) / 1024.0, static_cast<double>(statusKb("VmHWM:")) / 1024.0);
    return 0;
}

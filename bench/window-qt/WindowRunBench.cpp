// Collection runs in the real window (offscreen unless QT_QPA_PLATFORM says otherwise) against
// the sample platform on loopback, each beside a plain libcurl loop that makes the same
// requests over one kept-alive connection. The start button is clicked as a user would, and
// a run ends when the button is enabled again.
//
//   build/bench/window_run_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Figures (counters, in milliseconds unless named otherwise):
//   run_ms / floor_ms / ratio      the run from the click to the enabled button, the plain
//                                  loop, and the one over the other;
//   span_ratio                     the same two spans as the platform saw them, from the first
//                                  request it received to the last;
//   late_ms                        (2,000 pages) the most a 10 ms timer of the window's event
//                                  loop fired late while the run was active, leaving out the
//                                  time the clicked filter and export took themselves
//                                  (filter_ms, export_ms: the user's own work);
//   filter_wait_ms / filter_rows   a filter click posted in the middle of the run: how long it
//                                  waited to be handled, and how many rows reached the list
//                                  meanwhile (a page step brings at most 40); export_wait_ms /
//                                  export_rows the same for
//                                  an export; filter_ms how long the filter itself took.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include "SamplePlatform.h"
#include "WindowDriving.h"
#include "window-qt/AppState.h"
#include "window-qt/CoreText.h"
#include "window-qt/MainWindow.h"
#include "window-qt/ResultsTable.h"
#include "collector/SearchQuery.h"
#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "web/Encoding.h"
#include "web/Transfer.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// Twenty keywords, each of them a different set of generated items.
const std::vector<std::string> kKeywordsUtf8 = {"男装", "女装", "连衣裙", "T恤",  "牛仔裤", "运动鞋", "背包",
                                                "手表", "口红", "耳机",   "衬衫", "卫衣",   "羽绒服", "凉鞋",
                                                "帽子", "围巾", "眼镜",   "钱包", "香水",   "抱枕"};

// The times of the first and the last request the platform received.
struct RequestSpan {
    std::mutex mutex;
    Clock::time_point first{};
    Clock::time_point last{};
    int count = 0;

    void reset() {
        std::lock_guard lock(mutex);
        count = 0;
    }
    void record() {
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex);
        if (count++ == 0)
            first = now;
        last = now;
    }
    double spanMs() {
        std::lock_guard lock(mutex);
        return count > 0 ? milliseconds(last - first) : 0;
    }
};

struct Platform {
    sampleplatform::SamplePlatform server;
    RequestSpan span;
    std::string baseUrl;

    Platform(int pages, int delayMs) {
        sampleplatform::Options options;
        options.port = 0;
        options.pages = pages;
        options.delayMs = delayMs;
        options.log = [this](const std::string&) { span.record(); };
        baseUrl = "http://127.0.0.1:" + std::to_string(server.start(options));
    }
    ~Platform() { server.stop(); }
};

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// The plain loop: the run's requests, one after another over one kept-alive connection.
double transferFloorMs(const std::string& baseUrl, int pagesPerKeyword) {
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    const Clock::time_point begin = Clock::now();
    for (const std::string& keyword : kKeywordsUtf8) {
        const collector::SearchCriteria criteria{text::gbk(keyword), "50", "100", "5", "20", "999"};
        for (int page = 1; page <= pagesPerKeyword; ++page) {
            const std::string url = collector::searchAddress(baseUrl, criteria, std::to_string(page),
                                                             results::ShopType::All, web::timestamp());
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            curl_easy_perform(handle);
        }
    }
    const double elapsed = milliseconds(Clock::now() - begin);
    curl_easy_cleanup(handle);
    return elapsed;
}

struct ShownWindow {
    testsupport::TempDir dir;
    qtwindow::AppState state;
    qtwindow::MainWindow window;

    explicit ShownWindow(const std::string& searchBaseUrl)
        : window(state, dir.path(), "http://127.0.0.1:9", searchBaseUrl) {
        window.startUp();
        std::string keywords;
        for (const std::string& keyword : kKeywordsUtf8)
            keywords += (keywords.empty() ? "" : "\r\n") + text::gbk(keyword);
        window.setBoxText(results::Box::SearchKeywords, keywords);
        QApplication::processEvents();
    }

    QPushButton* button(const char* name) { return window.findChild<QPushButton*>(QString::fromUtf8(name)); }
};

// What one run in the window measured.
struct RunFigures {
    double runMs = 0;
    double spanMs = 0;
    int rows = 0;
    double lateMs = 0;
    double filterWaitMs = -1;
    int filterRows = -1;
    double filterMs = -1;
    double exportWaitMs = -1;
    double exportMs = -1;
    int exportRows = -1;
    bool exportMatched = true;
};

// Clicks 开始采集 and runs the event loop until the button is enabled again. With `probe`, a
// 10 ms timer records its lateness, and a filter (at half of `expectedRows`) and an export (at
// three quarters) are clicked while the run goes on.
RunFigures runInWindow(ShownWindow& shown, Platform& platform, bool probe, int expectedRows) {
    RunFigures figures;
    qtwindow::ResultsTable& model = shown.window.resultsTable();
    QPushButton* start = shown.button("按钮_高佣开始采集");

    QTimer lateness;
    lateness.setTimerType(Qt::PreciseTimer);
    lateness.setInterval(10);
    Clock::time_point lastTick;
    QObject::connect(&lateness, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        figures.lateMs = std::max(figures.lateMs, milliseconds(now - lastTick) - 10.0);
        lastTick = now;
    });

    // The filter keeps every row, so the run ends with the rows a run alone collects.
    shown.window.setBoxText(results::Box::CommissionLow, "-1");
    shown.window.setBoxText(results::Box::CommissionHigh, "1000000");
    QPushButton* filter = shown.button("按钮_高佣金过滤");
    QPushButton* exporter = shown.button("按钮_高佣导出网址");
    const std::filesystem::path exportFile = shown.dir.path() / "links.txt";
    std::filesystem::remove(exportFile);
    Clock::time_point filterPosted, exportPosted, filterPressed;
    int rowsAtFilter = 0, rowsAtExport = 0;
    bool filterClicked = false, exportClicked = false;
    QMetaObject::Connection pressed = QObject::connect(filter, &QPushButton::pressed, [&] {
        filterPressed = Clock::now();
        figures.filterWaitMs = milliseconds(filterPressed - filterPosted);
        figures.filterRows = model.rowCount() - rowsAtFilter;
    });
    // Connected after the window's own handlers, so these run when the filter or export is done.
    QMetaObject::Connection filtered = QObject::connect(filter, &QPushButton::clicked, [&] {
        lastTick = Clock::now();
        figures.filterMs = milliseconds(lastTick - filterPressed);
    });
    shown.window.setSaveDialogDriver([&](QFileDialog& dialog) {
        figures.exportWaitMs = milliseconds(Clock::now() - exportPosted);
        figures.exportRows = model.rowCount() - rowsAtExport;
        dialog.selectFile(qtwindow::fromPath(exportFile));
        dialog.open();
        QMetaObject::invokeMethod(&dialog, "accept");
        return dialog.result();
    });
    int rowsExported = -1;
    QMetaObject::Connection watcher = QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] {
        if (!probe)
            return;
        if (!filterClicked && model.rowCount() >= expectedRows / 2) {
            filterClicked = true;
            rowsAtFilter = model.rowCount();
            filterPosted = Clock::now();
            benchwindow::postClick(filter);
        } else if (filterClicked && !exportClicked && model.rowCount() >= expectedRows * 3 / 4) {
            exportClicked = true;
            rowsAtExport = model.rowCount();
            exportPosted = Clock::now();
            benchwindow::postClick(exporter);
        }
    });
    // The export reads the list right after its dialog closes; remember how many rows it saw.
    Clock::time_point exportPressed;
    QMetaObject::Connection exportPress =
        QObject::connect(exporter, &QPushButton::pressed, [&] { exportPressed = Clock::now(); });
    QMetaObject::Connection exported = QObject::connect(exporter, &QPushButton::clicked, [&] {
        rowsExported = model.rowCount();
        lastTick = Clock::now();
        figures.exportMs = milliseconds(lastTick - exportPressed);
    });

    platform.span.reset();
    QEventLoop loop;
    benchwindow::EnabledWatcher watch(start, loop);
    const Clock::time_point begin = Clock::now();
    start->click();
    if (probe) {
        lastTick = Clock::now();
        lateness.start();
    }
    loop.exec();
    figures.runMs = milliseconds(Clock::now() - begin);
    lateness.stop();
    figures.spanMs = platform.span.spanMs();
    figures.rows = model.rowCount();

    if (exportClicked) {
        const std::string links = os::readWholeFile(exportFile).value_or("");
        figures.exportMatched = std::count(links.begin(), links.end(), '\n') == rowsExported;
    }
    QObject::disconnect(watcher);
    QObject::disconnect(pressed);
    QObject::disconnect(filtered);
    QObject::disconnect(exported);
    QObject::disconnect(exportPress);
    shown.window.setSaveDialogDriver({});
    return figures;
}

void runVersusFloor(benchmark::State& state, int pagesPerKeyword, int delayMs, bool probe,
                    const char* leastDaysLeft = "7") {
    Platform platform(pagesPerKeyword, delayMs);
    ShownWindow shown(platform.baseUrl);
    shown.window.setBoxText(results::Box::PagesPerKeyword, std::to_string(pagesPerKeyword));
    shown.window.setBoxText(results::Box::DaysLeft, leastDaysLeft);
    // One run first, so both sides meet a warm platform and a window that has painted rows.
    const int expectedRows = runInWindow(shown, platform, false, 0).rows;

    RunFigures figures;
    double floorMs = 0, floorSpanMs = 0;
    for (auto _ : state) {
        figures = runInWindow(shown, platform, probe, expectedRows);
        platform.span.reset();
        floorMs = transferFloorMs(platform.baseUrl, pagesPerKeyword);
        floorSpanMs = platform.span.spanMs();
        state.SetIterationTime(figures.runMs / 1000);
        if (figures.rows != expectedRows || !figures.exportMatched) {
            state.SkipWithError("the run collected other rows than the first one, or the export missed rows");
            return;
        }
    }
    state.counters["run_ms"] = figures.runMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = figures.runMs / floorMs;
    state.counters["span_ratio"] = figures.spanMs / floorSpanMs;
    state.counters["rows"] = figures.rows;
    if (probe) {
        state.counters["late_ms"] = figures.lateMs;
        state.counters["filter_wait_ms"] = figures.filterWaitMs;
        state.counters["filter_rows"] = figures.filterRows;
        state.counters["filter_ms"] = figures.filterMs;
        state.counters["export_wait_ms"] = figures.exportWaitMs;
        state.counters["export_rows"] = figures.exportRows;
        state.counters["export_ms"] = figures.exportMs;
    }
}

// 20 keywords x 10 pages, the platform taking 20 ms for every answer.
void BM_WindowRunPace20msAnswers(benchmark::State& state) {
    runVersusFloor(state, 10, 20, false);
}
BENCHMARK(BM_WindowRunPace20msAnswers)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 20 keywords x 100 pages at loopback speed, every item with days left kept (about 75,000
// rows), with the event loop's lateness recorded and a filter and an export clicked midway.
void BM_WindowRun2000PagesLoopback(benchmark::State& state) {
    runVersusFloor(state, 100, 0, true, "0");
}
BENCHMARK(BM_WindowRun2000PagesLoopback)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    web::initialiseHttp();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

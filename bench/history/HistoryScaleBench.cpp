// The history at scale, for bench/scale/history-figures.
//
//   history_scale_bench fill PROGRAM_DIR RUNS
//       Collects 200 keywords x 10 pages (商品1 .. 商品200, days-left box 0, about 72,800 rows)
//       from an in-process sample platform once, then records RUNS runs of those rows through
//       the history store's own API into PROGRAM_DIR/data/history.sqlite, one a day ending
//       yesterday. Run 1 holds the items as the platform gives them; every later run the
//       same rows with their item numbers moved (distinct items, as distinct keywords give).
//   history_scale_bench window PROGRAM_DIR
//       Shows the window over PROGRAM_DIR (QT_QPA_PLATFORM picks the display), against an
//       in-process sample platform, runs 商品101 .. 商品300 x 10 pages (half of them known to
//       run 1) and prints: the click on 开始采集 to the platform's first request, the most a
//       10 ms timer of the event loop fired late from the click to the first request and over
//       the whole run, the rows, the new rows once the recorder's answers are in, and the
//       process's peak memory (VmHWM) at the run's end.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include "SamplePlatform.h"
#include "WindowDriving.h"
#include "window-qt/AppState.h"
#include "window-qt/MainWindow.h"
#include "window-qt/ResultsTable.h"
#include "collector/CollectionRun.h"
#include "collector/RunObserver.h"
#include "history/HistoryStore.h"
#include "history/RunRecorder.h"
#include "results/HeadlessWindow.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "web/Transfer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 10;

double milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

std::string keywordBox(int first, int last) {
    std::string box;
    for (int i = first; i <= last; ++i)
        box += (box.empty() ? "" : "\r\n") + text::gbk("商品") + std::to_string(i);
    return box;
}

long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The rows of a run with the keyword and page that brought each, as the recorder hears them.
class RowCatcher : public collector::RunObserver {
public:
    void keywordStarted(std::size_t, std::size_t, const std::string& keyword) override { m_keyword = keyword; }
    void pageFinished(int, int, const collector::PageOutcome&) override {}
    void rowsKept(int page, const std::vector<results::Row>& rows) override {
        for (const results::Row& row : rows)
            m_rows.push_back(history::RecordedRow{row, m_keyword, page, false});
    }
    std::vector<history::RecordedRow>& rows() { return m_rows; }

private:
    std::string m_keyword;
    std::vector<history::RecordedRow> m_rows;
};

// A link with its item number moved by `shift` (the digits after the last '=').
std::string shiftedLink(const std::string& link, long long shift) {
    const std::size_t at = link.rfind('=');
    if (shift == 0 || at == std::string::npos)
        return link;
    return link.substr(0, at + 1) + std::to_string(std::atoll(link.c_str() + at + 1) + shift);
}

int fill(const fs::path& programDirectory, int runs) {
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = kPages;
    const int port = platform.start(options);
    if (port < 0)
        return 1;
    results::HeadlessWindow window;
    window.setBoxText(results::Box::SearchKeywords, keywordBox(1, 200));
    window.setBoxText(results::Box::PagesPerKeyword, std::to_string(kPages));
    window.setBoxText(results::Box::DaysLeft, "0");
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    RowCatcher catcher;
    {
        collector::CollectionRun run(window, state, snapshot, programDirectory,
                                     "http://127.0.0.1:" + std::to_string(port));
        run.addObserver(&catcher);
        run.start();
        while (run.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    platform.stop();
    const std::vector<history::RecordedRow>& base = catcher.rows();
    std::printf("fill: %zu rows a run\n", base.size());

    fs::create_directories(programDirectory / "data");
    history::HistoryStore store;
    const history::OpenOutcome opened = store.open(history::historyFile(programDirectory), true);
    if (!opened.opened()) {
        std::fprintf(stderr, "fill: %s\n", opened.message.c_str());
        return 1;
    }
    const history::RunCriteria criteria = history::criteriaOf(window);
    const std::int64_t now = history::nowMs();
    const Clock::time_point begin = Clock::now();
    constexpr std::size_t kBatch = 4000;
    for (int number = 1; number <= runs; ++number) {
        const std::int64_t started = now - std::int64_t{runs - number + 1} * 86'400'000;
        const auto run = store.beginRun(criteria, started);
        if (!run) {
            std::fprintf(stderr, "fill: %s\n", store.lastError().c_str());
            return 1;
        }
        const long long shift = (number - 1) * 1'000'000'000'000LL;
        std::int64_t seq = 1;
        for (std::size_t first = 0; first < base.size(); first += kBatch) {
            std::vector<history::RecordedRow> batch;
            for (std::size_t i = first; i < std::min(base.size(), first + kBatch); ++i) {
                history::RecordedRow row = base[i];
                row.cells[results::kNumberColumn] = text::decimal(static_cast<long long>(seq + (i - first)));
                row.cells[results::kLinkColumn] = shiftedLink(row.cells[results::kLinkColumn], shift);
                batch.push_back(std::move(row));
            }
            if (!store.appendRows(*run, batch, seq)) {
                std::fprintf(stderr, "fill: %s\n", store.lastError().c_str());
                return 1;
            }
            seq += static_cast<std::int64_t>(batch.size());
        }
        store.endRun(*run, history::RunEnd::Normal, started + 120'000);
        std::printf("fill: run %d of %d written (%.1f s so far)\n", number, runs,
                    milliseconds(Clock::now() - begin) / 1000);
        std::fflush(stdout);
    }
    return 0;
}

int windowRun(int argc, char** argv, const fs::path& programDirectory) {
    QApplication application(argc, argv);
    std::mutex mutex;
    Clock::time_point firstRequest{};
    bool requested = false;
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = kPages;
    options.log = [&](const std::string&) {
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex);
        if (!requested)
            firstRequest = now;
        requested = true;
    };
    const std::string base = "http://127.0.0.1:" + std::to_string(platform.start(options));

    qtwindow::AppState state;
    qtwindow::MainWindow window(state, programDirectory, "http://127.0.0.1:9", base);
    window.startUp();
    window.show();
    window.setBoxText(results::Box::SearchKeywords, keywordBox(101, 300));
    window.setBoxText(results::Box::PagesPerKeyword, std::to_string(kPages));
    window.setBoxText(results::Box::DaysLeft, "0");
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QPushButton* start = window.findChild<QPushButton*>(QString::fromUtf8("按钮_高佣开始采集"));

    // The event loop's lateness: before the first request, and over the whole run.
    double lateBeforeRequest = 0;
    double lateInRun = 0;
    QTimer lateness;
    lateness.setTimerType(Qt::PreciseTimer);
    lateness.setInterval(10);
    Clock::time_point lastTick = Clock::now();
    QObject::connect(&lateness, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        const double late = milliseconds(now - lastTick) - 10.0;
        lastTick = now;
        lateInRun = std::max(lateInRun, late);
        std::lock_guard lock(mutex);
        if (!requested)
            lateBeforeRequest = std::max(lateBeforeRequest, late);
    });

    QEventLoop loop;
    benchwindow::EnabledWatcher watcher(start, loop);
    lastTick = Clock::now();
    lateness.start();
    const Clock::time_point clicked = Clock::now();
    benchwindow::postClick(start);
    loop.exec();
    lateness.stop();
    const Clock::time_point ended = Clock::now();
    const long peak = peakKilobytes();

    // The answers of the last batches arrive after the run: wait until the count holds still.
    qtwindow::ResultsTable& model = window.resultsTable();
    int newRows = -1;
    for (int still = 0, i = 0; still < 10 && i < 600; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        still = model.newRowCount() == newRows ? still + 1 : 0;
        newRows = model.newRowCount();
    }
    double toRequestMs = -1;
    {
        std::lock_guard lock(mutex);
        if (requested)
            toRequestMs = milliseconds(firstRequest - clicked);
    }
    std::printf("click_to_first_request_ms %.1f\n", toRequestMs);
    std::printf("late_before_first_request_ms %.1f\n", lateBeforeRequest);
    std::printf("late_in_run_ms %.1f\n", lateInRun);
    std::printf("run_ms %.1f\n", milliseconds(ended - clicked));
    std::printf("rows %d\nnew_rows %d\n", model.rowCount(), newRows);
    std::printf("peak_kb %ld\n", peak);
    window.close();
    return toRequestMs >= 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    web::initialiseHttp();
    if (argc >= 4 && std::string(argv[1]) == "fill")
        return fill(argv[2], std::max(1, std::atoi(argv[3])));
    if (argc >= 3 && std::string(argv[1]) == "window")
        return windowRun(argc, argv, argv[2]);
    std::fprintf(stderr, "usage: history_scale_bench fill PROGRAM_DIR RUNS | window PROGRAM_DIR\n");
    return 2;
}

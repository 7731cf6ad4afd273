// What recording a run in the history costs: a 2,000-page run (200 keywords x 10 pages)
// against the sample platform on loopback, without and with a recorder, alternated so that
// a drifting host speed hits both alike. Prints each pair, the medians and the median ratio.
// Usage: history_bench [pairs]   (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SamplePlatform.h"
#include "collector/CollectionRun.h"
#include "history/HistoryStore.h"
#include "history/RunRecorder.h"
#include "results/HeadlessWindow.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "web/Transfer.h"

namespace {

// kPages sets both the pages the run asks for per keyword and the pages the platform is given, so
// the two stay in step.
constexpr int kKeywords = 200;
constexpr int kPages = 10;

// Numbered keywords (商品1, 商品2, ...) keep all 200 searches distinct. The digits need no conversion,
// as ASCII is the same in GBK.
std::string keywordBox() {
    std::string box;
    for (int i = 1; i <= kKeywords; ++i)
        box += (box.empty() ? "" : "\r\n") + text::gbk("商品") + std::to_string(i);
    return box;
}

struct Timing {
    double seconds = 0;
    double cpuSeconds = 0; // of the whole process: the run, the recorder and the platform
    int rows = 0;
    // Read back from the history file, to be compared with `rows`; stays 0 for a run without a
    // recorder.
    std::int64_t recorded = 0;
};

// One run; with `historyFile` set it is recorded there, and the time includes writing the
// last rows after the run.
Timing timedRun(const std::string& baseUrl, const std::filesystem::path& directory,
                const std::filesystem::path& historyFile) {
    results::HeadlessWindow window;
    window.setBoxText(results::Box::SearchKeywords, keywordBox());
    window.setBoxText(results::Box::PagesPerKeyword, std::to_string(kPages));
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    std::unique_ptr<history::RunRecorder> recorder;
    if (!historyFile.empty()) {
        // Opening the file and building the recorder come before the clocks start, so the overhead
        // shown is that of recording alone. The recorder then owns the store.
        auto store = std::make_unique<history::HistoryStore>();
        if (!store->open(historyFile, true).opened()) {
            std::fprintf(stderr, "history_bench: cannot open %s\n", historyFile.string().c_str());
            std::exit(1);
        }
        recorder = std::make_unique<history::RunRecorder>(std::move(store));
    }
    Timing timing;
    // std::clock adds up all threads of the process, so this figure can exceed the wall time.
    const std::clock_t cpuBegin = std::clock();
    const auto begin = std::chrono::steady_clock::now();
    {
        // The run holds a plain pointer to the recorder, which is declared outside this scope and
        // so outlives it. The run is gone before endRun is called.
        collector::CollectionRun run(window, state, snapshot, directory, baseUrl);
        if (recorder) {
            // The history run is begun before the collection starts, so it exists when the first
            // rows arrive.
            recorder->beginRun(history::criteriaOf(window), 0);
            run.addObserver(recorder.get());
        }
        run.start();
        while (run.running())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (recorder) {
        // Both calls come before the clocks are read; stopping earlier would hide writes still
        // waiting when the collection ended.
        recorder->endRun(history::RunEnd::Normal);
        recorder->flush();
    }
    timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    timing.cpuSeconds = static_cast<double>(std::clock() - cpuBegin) / CLOCKS_PER_SEC;
    timing.rows = window.rows().rowCount();
    if (recorder) {
        // A second store reads the count from the file itself, after the timing is taken. If the
        // run is not found, a default summary stands in.
        history::HistoryStore store;
        store.open(historyFile, false);
        timing.recorded = store.run(recorder->runNumber()).value_or(history::RunSummary{}).rowsKept;
    }
    return timing;
}

// Takes a copy because it sorts. An odd count gives the middle value, an even one the mean of the
// middle two: 1, 2, 4, 9 give 3. The list must not be empty; main makes sure of at least one pair.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char* argv[]) {
    web::initialiseHttp();
    // atoi gives 0 for text that is no number, and max raises that, like a negative count, to one
    // pair.
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = kPages;
    const int port = platform.start(options);
    if (port < 0) {
        std::fprintf(stderr, "history_bench: cannot start the sample platform\n");
        return 1;
    }
    const std::string baseUrl = "http://127.0.0.1:" + std::to_string(port);
    testsupport::TempDir directory;
    // The history grows over the pairs as a user's does: every run recorded after the last.
    const std::filesystem::path historyFile = directory.path() / "history.sqlite";

    std::vector<double> without;
    std::vector<double> with;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    std::printf("%d keywords x %d pages = %d pages per run\n", kKeywords, kPages, kKeywords * kPages);
    for (int pair = 0; pair < pairs; ++pair) {
        // The empty path means no recorder. Both runs use the same platform and directory, so
        // recording is the intended difference.
        const Timing plain = timedRun(baseUrl, directory.path(), {});
        const Timing recorded = timedRun(baseUrl, directory.path(), historyFile);
        without.push_back(plain.seconds);
        with.push_back(recorded.seconds);
        // Each ratio is taken within its pair, so a slowdown between pairs cancels out.
        ratios.push_back(recorded.seconds / plain.seconds);
        cpuRatios.push_back(recorded.cpuSeconds / plain.cpuSeconds);
        std::printf("pair %d: without history %.3f s (%d rows), with history %.3f s (%d rows, %lld recorded), "
                    "ratio %.3f; CPU %.3f s / %.3f s, ratio %.3f\n",
                    pair + 1, plain.seconds, plain.rows, recorded.seconds, recorded.rows,
                    static_cast<long long>(recorded.recorded), ratios.back(), plain.cpuSeconds, recorded.cpuSeconds,
                    cpuRatios.back());
        std::fflush(stdout);
    }
    std::printf("median without history: %.3f s\nmedian with history:    %.3f s\n", median(without), median(with));
    // The median of the pair ratios, which need not equal the ratio of the two medians above. A
    // ratio of 1.040 prints as 4.0 % overhead.
    std::printf("median ratio with/without: %.3f (overhead %.1f %%)\n", median(ratios), (median(ratios) - 1) * 100);
    std::printf("median CPU ratio with/without: %.3f\n", median(cpuRatios));
    return 0;
}

// A collection run of 10 keywords x 10 pages x 40 items against the sample platform on
// loopback, beside the same 100 requests made by a plain sequential libcurl loop that reuses
// one connection (the transfer floor). Reports both and their ratio.
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "SampleCatalog.h"
#include "SamplePlatform.h"
#include "collector/PageReading.h"
#include "results/RowStore.h"
#include "collector/CollectionRun.h"
#include "collector/SearchQuery.h"
#include "results/HeadlessWindow.h"
#include "support/TempDir.h"
#include "support/UnstampedList.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "web/Encoding.h"
#include "web/HttpRequest.h"
#include "web/Transfer.h"

namespace {

// The text is UTF-8 here and becomes GBK at each use. All three measured loops walk this one list,
// so adding a keyword adds ten requests to each and keeps the ratio fair.
const std::vector<std::string> kKeywordsUtf8 = {"男装",   "女装", "连衣裙", "T恤",  "牛仔裤",
                                                "运动鞋", "背包", "手表",   "口红", "耳机"};

// Puts CRLF before each keyword but the first, so the box ends without a break and holds no blank
// last line.
std::string keywordBox() {
    std::string box;
    for (const std::string& keyword : kKeywordsUtf8)
        box += (box.empty() ? "" : "\r\n") + text::gbk(keyword);
    return box;
}

// libcurl takes any result other than size * count as a write error and aborts the transfer, so
// the full product is returned although the bytes are dropped. Without this callback libcurl would
// print the answers to stdout.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// Window, state and snapshot are new for each call, so rows and seen titles of an earlier run
// cannot shorten this one. They are built before the clock starts; only the directory is shared
// between calls.
double collectionRunSeconds(const std::string& baseUrl, const std::filesystem::path& directory) {
    results::HeadlessWindow window;
    window.setBoxText(results::Box::SearchKeywords, keywordBox());
    window.setBoxText(results::Box::PagesPerKeyword, "10");
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    collector::CollectionRun run(window, state, snapshot, directory, baseUrl);
    const auto begin = std::chrono::steady_clock::now();
    run.start();
    // The run works in the background, so its end is polled. One poll step can add about 0.2 ms to
    // the figure, plus the scheduler's delay.
    while (run.running())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// One easy handle serves every transfer, because libcurl keeps its open connection with the
// handle. A handle per request would add a connect each time and raise the floor.
double transferFloorSeconds(const std::string& baseUrl) {
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    const auto begin = std::chrono::steady_clock::now();
    for (const std::string& keyword : kKeywordsUtf8) {
        // These values must stay equal to those in requestObjectSeconds, or the two figures would
        // also differ by what is asked and not just by the client code.
        const collector::SearchCriteria criteria{text::gbk(keyword), "50", "100", "5", "20", "999"};
        for (int page = 1; page <= 10; ++page) {
            // The address is built inside the timed span, with a fresh timestamp per page, so the
            // floor holds this small cost as well as the transfer.
            const std::string url = collector::searchAddress(baseUrl, criteria, std::to_string(page),
                                                             results::ShopType::All, web::timestamp());
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            curl_easy_perform(handle);
        }
    }
    // Read before the cleanup, so closing the connection is not counted.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    curl_easy_cleanup(handle);
    return seconds;
}

// The same 100 requests through the request object, with the search cookies, nothing read.
double requestObjectSeconds(const std::string& baseUrl) {
    // The object and the cookie string live through all 100 requests, so what one request leaves
    // in them is there for the next. Set against the floor, this figure shows what the request
    // object costs; set against the run, what reading pages and keeping rows costs.
    web::HttpRequest http;
    std::string cookies;
    const auto begin = std::chrono::steady_clock::now();
    for (const std::string& keyword : kKeywordsUtf8) {
        const collector::SearchCriteria criteria{text::gbk(keyword), "50", "100", "5", "20", "999"};
        for (int page = 1; page <= 10; ++page)
            benchmark::DoNotOptimize(http.get(collector::searchAddress(baseUrl, criteria, std::to_string(page),
                                                                       results::ShopType::All, web::timestamp()),
                                              &cookies, nullptr, nullptr, nullptr, false, {},
                                              collector::kSearchTimeout));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void runVersusFloor(benchmark::State& state, int delayMs) {
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    // Port 0 lets the system pick a free port; start returns the one in use, which goes into the
    // base address.
    options.port = 0;
    options.pages = 10;
    options.delayMs = delayMs;
    const int port = platform.start(options);
    const std::string baseUrl = "http://127.0.0.1:" + std::to_string(port);
    testsupport::TempDir directory;
    double runTotal = 0;
    double floorTotal = 0;
    double requestsTotal = 0;
    for (auto _ : state) {
        // The three loops follow each other within one iteration, so a host that slows down over
        // time affects them about equally.
        const double run = collectionRunSeconds(baseUrl, directory.path());
        const double floor = transferFloorSeconds(baseUrl);
        requestsTotal += requestObjectSeconds(baseUrl);
        runTotal += run;
        floorTotal += floor;
        // Only the run's seconds become the iteration time. This needs UseManualTime at the
        // registration; otherwise the library would time all three loops together.
        state.SetIterationTime(run);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = benchmark::Counter(floorTotal * 1000 / iterations);
    state.counters["requests_ms"] = benchmark::Counter(requestsTotal * 1000 / iterations);
    // A ratio of totals, not a mean of ratios: runs of 300 and 500 ms over floors of 100 and 300
    // ms give 800 / 400 = 2.0, where the mean of 3.0 and 1.67 would be 2.33.
    state.counters["ratio"] = benchmark::Counter(runTotal / floorTotal);
    platform.stop();
}

// The platform answering at once: the run's own work shows up in full.
void BM_CollectionRunVersusFloor(benchmark::State& state) {
    runVersusFloor(state, 0);
}
// A platform that takes 20 ms per answer, nearer to a real one across a network.
void BM_CollectionRunVersusFloorWith20msAnswers(benchmark::State& state) {
    runVersusFloor(state, 20);
}

// The client's own work on one full answer page: decoding, reading, adding the rows.
std::string samplePageAnswer() {
    const auto query = sampleplatform::makeQuery("男装", "2", "40", {"0", "1"}, "50", "100", "5", "20", "999");
    return sampleplatform::searchAnswer(query, 10);
}

// The answer is made once, outside the loop. DoNotOptimize keeps the compiler from dropping a
// decode whose result nobody reads.
void BM_DecodeAnswer(benchmark::State& state) {
    const std::string answer = samplePageAnswer();
    for (auto _ : state)
        benchmark::DoNotOptimize(web::percentDecode(answer, true));
}

// Decoding happens before the loop, so the figure is for parsing alone.
void BM_ParsePage(benchmark::State& state) {
    const std::string decoded = web::percentDecode(samplePageAnswer(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(collector::parsePage(decoded));
}

void BM_AppendPageItems(benchmark::State& state) {
    const collector::ParsedPage page = collector::parsePage(web::percentDecode(samplePageAnswer(), true));
    results::HeadlessWindow window;
    window.setBoxText(results::Box::FilterKeywords, text::gbk("仿品|二手|高仿|假货|山寨|清仓"));
    collector::CollectorState collectorState;
    results::ColumnSnapshot snapshot;
    for (auto _ : state) {
        // The same page comes back in every iteration, and titles left from the last one could
        // change which rows are kept.
        collectorState.seenTitles.clear();
        std::vector<results::Row> rows =
            collector::keptRows(page, collectorState, window.boxText(results::Box::FilterKeywords),
                                text::toNumber(window.boxText(results::Box::DaysLeft)));
        // Emptying the list first keeps it at one page's rows however many iterations run. The
        // deletion is part of the measured time.
        window.withList([&](results::ResultsList& list) {
            list.deleteAllRows();
            collector::appendRows(std::move(rows), list, snapshot);
        });
    }
}

// Counts the calling thread's processor time only, without time spent waiting or preempted, so
// both readings of a difference must come from the same thread. 2 s and 500,000,000 ns give 2.5.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// All the snapshot refreshes of a run of state.range(0) pages of 40 rows each: 500 pages grow
// the list to 20,000 rows, 2,000 pages to 80,000. Only the refreshes are timed.
template <class List> void snapshotRefreshesOfARun(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    double totalCpu = 0;
    for (auto _ : state) {
        // List and snapshot start empty in each iteration, so every iteration repeats the same
        // growth from the first page on.
        List list;
        results::ColumnSnapshot snapshot;
        std::chrono::steady_clock::duration refreshing{};
        double refreshingCpu = 0;
        for (int page = 0; page < pages; ++page) {
            // Filling the list stays outside both clocks. Each link is distinct: page 3, item 5
            // gets id 3 * 40 + 5 = 125.
            for (int item = 0; item < 40; ++item)
                list.appendFilledRow(results::Row{
                    std::to_string(list.rowCount() + 1), "title of the item", "12", "340", "56.78", "30", "29.9",
                    "8.97", "30.5", "http://item.example/item.htm?id=" + std::to_string(page * 40 + item)});
            // The processor clock is read outside the wall clock's pair, so its own calls do not
            // lengthen the wall time, which is summed over many short refreshes.
            const double beginCpu = threadCpuSeconds();
            const auto begin = std::chrono::steady_clock::now();
            snapshot.refresh(list);
            refreshing += std::chrono::steady_clock::now() - begin;
            refreshingCpu += threadCpuSeconds() - beginCpu;
        }
        state.SetIterationTime(std::chrono::duration<double>(refreshing).count());
        totalCpu += refreshingCpu;
    }
    // On a shared machine the wall time also holds the time others had the processor: the
    // processor time per run, averaged over the iterations, is the figure to compare.
    state.counters["cpu_ms"] = benchmark::Counter(totalCpu * 1000, benchmark::Counter::kAvgIterations);
}
// Differs from the next benchmark in the list type alone, so the gap between them is what reading
// only new rows saves.
void BM_SnapshotRefreshesOfARun(benchmark::State& state) {
    snapshotRefreshesOfARun<results::RowStore>(state);
}
void BM_SnapshotRefreshesOfARunReadingWholeList(benchmark::State& state) {
    // A list without a revision stamp: every refresh reads it whole, as before refreshes took only
    // the new rows.
    snapshotRefreshesOfARun<testsupport::UnstampedList>(state);
}

BENCHMARK(BM_SnapshotRefreshesOfARun)->Arg(500)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
// Reading everything each time adds up to 40 * (1 + ... + 500) = 5,010,000 rows for 500 pages and
// 80,040,000 for 2,000: sixteen times the rows for four times the pages. The iteration count is
// fixed at 3 to bound the time this takes.
BENCHMARK(BM_SnapshotRefreshesOfARunReadingWholeList)
    ->Arg(500)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_DecodeAnswer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParsePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendPageItems)->Unit(benchmark::kMicrosecond);
// Fixed counts, since an iteration makes three sets of 100 requests. At 20 ms an answer, each
// sequential loop alone needs at least 2 s, hence only two iterations below.
BENCHMARK(BM_CollectionRunVersusFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CollectionRunVersusFloorWith20msAnswers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // Comes before any benchmark makes a request or a curl handle.
    web::initialiseHttp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

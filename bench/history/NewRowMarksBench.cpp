// What keeping the count of new rows costs the window's thread over a whole run: the rows come
// a page at a time, and after each page the history answers which of its links are new (here
// every other one). A 2,000-page run of 72,800 rows, and the same ten times over.
//
// RecountPerAnswer is the baseline: the windows' former way, a set of new links and a recount
// of every shown row after each answer, rebuilt here only to compare against. NewRowMarks is
// history::NewRowMarks. Counters: bytes_per_row, what the structure holds at the run's end.
//
// Usage: new_row_marks_bench [--benchmark_filter=...]   (5 repetitions each; the aggregates'
// median is the figure to quote). The baseline over 728,000 rows is estimated from samples
// (RecountPerAnswerBaselineSampled); over 72,800 rows it runs both ways, to check the estimate.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>

#include "history/LinkHash.h"
#include "history/NewRowMarks.h"
#include "results/RowStore.h"

namespace {

constexpr int kPages = 2000;

// A run's rows, link and number filled, built once per size; only the prefix shown so far is
// read, as the window reads what it has shown.
struct Run {
    results::RowStore rows;
    std::vector<std::vector<std::string>> answers; // per page, its new links
    std::vector<int> pageEnds;                     // rows shown after each page
};

const Run& run(int rowCount) {
    static std::unique_ptr<Run> runs[2];
    std::unique_ptr<Run>& slot = runs[rowCount > 100000 ? 1 : 0];
    if (slot)
        return *slot;
    slot = std::make_unique<Run>();
    Run& r = *slot;
    for (int page = 0; page < kPages; ++page) {
        const int first = static_cast<int>(static_cast<std::int64_t>(rowCount) * page / kPages);
        const int end = static_cast<int>(static_cast<std::int64_t>(rowCount) * (page + 1) / kPages);
        std::vector<std::string> answer;
        for (int i = first; i < end; ++i) {
            results::Row row;
            row[0] = std::to_string(i + 1);
            row[results::kLinkColumn] = "https://item.example.com/item.htm?id=" + std::to_string(600000000000 + i * 7);
            if (i % 2 == 0)
                answer.push_back(row[results::kLinkColumn]);
            r.rows.appendFilledRow(std::move(row));
        }
        r.answers.push_back(std::move(answer));
        r.pageEnds.push_back(end);
    }
    return r;
}

// Baseline: the former count, a set of new links and a full recount after every answer.
class RecountPerAnswer {
public:
    explicit RecountPerAnswer(const results::RowStore& rows) : m_rows(rows) {}

    void rowsShown(int count) {
        countRows(m_shown, count);
        m_shown = count;
    }
    void addNewLinks(const std::vector<std::string>& links) {
        if (links.empty())
            return;
        addLinksOnly(links);
        recount();
    }
    void addLinksOnly(const std::vector<std::string>& links) {
        for (const std::string& link : links)
            m_links.insert(history::linkHash(link));
    }
    void recount() {
        m_newRows = 0;
        countRows(0, m_shown);
    }
    int newRowCount() const { return m_newRows; }
    // A node of the hash and the next pointer as malloc hands it out (32 bytes), and a bucket.
    std::size_t bytesHeld() const { return m_links.size() * 32 + m_links.bucket_count() * sizeof(void*); }

private:
    void countRows(int first, int end) {
        if (m_links.empty())
            return;
        for (int row = first; row < end; ++row)
            m_newRows += m_links.contains(history::linkHash(m_rows.cellView(row, results::kLinkColumn))) ? 1 : 0;
    }

    const results::RowStore& m_rows;
    std::unordered_set<std::uint64_t> m_links;
    int m_shown = 0;
    int m_newRows = 0;
};

template <class Marks> void replayRun(benchmark::State& state) {
    const int rowCount = static_cast<int>(state.range(0));
    const Run& r = run(rowCount);
    std::size_t bytes = 0;
    for (auto _ : state) {
        Marks marks(r.rows);
        for (int page = 0; page < kPages; ++page) {
            marks.rowsShown(r.pageEnds[static_cast<std::size_t>(page)]);
            marks.addNewLinks(r.answers[static_cast<std::size_t>(page)]);
        }
        if (marks.newRowCount() != rowCount / 2)
            state.SkipWithError("wrong count of new rows");
        benchmark::DoNotOptimize(marks.newRowCount());
        bytes = marks.bytesHeld();
    }
    state.counters["bytes_per_row"] = static_cast<double>(bytes) / rowCount;
}

void RecountPerAnswerBaseline(benchmark::State& state) {
    replayRun<RecountPerAnswer>(state);
}

// The baseline over 728,000 rows takes many minutes a run, so only every kSampleEvery-th
// answer's recount is made and timed; the reported time is the run's with each timed recount
// standing for kSampleEvery answers' (an estimate: the recount grows linearly between them).
constexpr int kSampleEvery = 100;

void RecountPerAnswerBaselineSampled(benchmark::State& state) {
    const int rowCount = static_cast<int>(state.range(0));
    const Run& r = run(rowCount);
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point begin = Clock::now();
        Clock::duration recounts{};
        RecountPerAnswer marks(r.rows);
        for (int page = 0; page < kPages; ++page) {
            marks.rowsShown(r.pageEnds[static_cast<std::size_t>(page)]);
            marks.addLinksOnly(r.answers[static_cast<std::size_t>(page)]);
            if (page % kSampleEvery == kSampleEvery / 2 || page == kPages - 1) {
                const Clock::time_point recountBegin = Clock::now();
                marks.recount();
                if (page != kPages - 1)
                    recounts += Clock::now() - recountBegin;
            }
        }
        if (marks.newRowCount() != rowCount / 2)
            state.SkipWithError("wrong count of new rows");
        const Clock::duration whole = Clock::now() - begin;
        state.SetIterationTime(std::chrono::duration<double>(whole + recounts * (kSampleEvery - 1)).count());
        state.counters["bytes_per_row"] = static_cast<double>(marks.bytesHeld()) / rowCount;
    }
    state.SetLabel("estimated from every " + std::to_string(kSampleEvery) + "th answer's recount");
}

void NewRowMarks(benchmark::State& state) {
    replayRun<history::NewRowMarks>(state);
}

} // namespace

BENCHMARK(RecountPerAnswerBaseline)->Arg(72800)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(RecountPerAnswerBaselineSampled)
    ->Arg(72800)
    ->Arg(728000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(NewRowMarks)->Arg(72800)->Arg(728000)->Unit(benchmark::kMillisecond)->Repetitions(5);

BENCHMARK_MAIN();

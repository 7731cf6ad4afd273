// Speed of the list filters and the link export on a large results list.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "listtools/Filters.h"
#include "listtools/LinkExport.h"
#include "results/ColumnSnapshot.h"
#include "support/RecordingWindow.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace {

// Each benchmark puts this many rows into a recording window and times one list operation on them
// through that window. The filter benchmarks also pass a column snapshot, which has to match the
// list, so filling the list and refreshing the snapshot are done together.
constexpr int kRows = 100000;

// Rows shaped like the page reading's: a GBK title, short numbers and a ~60-byte link.
void fillRows(testsupport::RecordingWindow& window, results::ColumnSnapshot& snapshot) {
    const std::string title = text::gbk("2024新款韩版男装休闲夹克外套春秋季");
    window.withList([&](results::ResultsList& list) {
        // Emptying the list first lets a benchmark refill the same window before each run without
        // the rows piling up.
        list.deleteAllRows();
        for (int i = 0; i < kRows; ++i) {
            results::Row row;
            row[0] = text::decimal(i + 1);
            row[1] = title + text::decimal(i);
            row[2] = text::decimal(i % 977);
            row[3] = text::decimal(i % 5003);
            row[4] = text::decimal(i % 1000) + ".50";
            row[5] = text::decimal(i % 60);
            row[6] = "129.00";
            // Values cycle from 0.25 to 39.25 in steps of one, 2,500 rows for each; the commission
            // bounds below are chosen against this range.
            row[7] = text::decimal(i % 40) + ".25";
            row[8] = "30.00%";
            row[9] = "https://detail.item.example/item.htm?spm=a1z10.1&id=" + text::decimal(520000000000LL + i);
            list.appendFilledRow(std::move(row));
        }
        // Refreshed only after the last append, so that the snapshot covers the whole list.
        snapshot.refresh(list);
    });
}

// runFilter takes no bounds as arguments; they are set as text in the window's boxes beforehand.
void setBounds(testsupport::RecordingWindow& window, const char* lower, const char* upper) {
    window.setBoxText(results::Box::CommissionLow, lower);
    window.setBoxText(results::Box::CommissionHigh, upper);
}

// Every row passes, so the list is the same before every run.
void BM_CommissionFilterKeepsAll(benchmark::State& state) {
    testsupport::RecordingWindow window;
    results::ColumnSnapshot snapshot;
    fillRows(window, snapshot);
    setBounds(window, "-1", "1000");
    for (auto _ : state)
        listtools::runFilter(window, snapshot, listtools::FilterKind::Commission);
    state.counters["rows_left"] = window.rows().rowCount();
}
BENCHMARK(BM_CommissionFilterKeepsAll)->Unit(benchmark::kMillisecond);

// About half the rows pass; the list is refilled (untimed) before every run.
void BM_CommissionFilterKeepsHalf(benchmark::State& state) {
    testsupport::RecordingWindow window;
    results::ColumnSnapshot snapshot;
    // Of the 40 commission values, the 20 from 10.25 to 29.25 lie within these bounds, which makes
    // 50,000 of the 100,000 rows.
    setBounds(window, "9.5", "30");
    for (auto _ : state) {
        state.PauseTiming();
        // A run removes the rows that fail, so without a refill the next one would filter an
        // already reduced list.
        fillRows(window, snapshot);
        state.ResumeTiming();
        listtools::runFilter(window, snapshot, listtools::FilterKind::Commission);
    }
    state.counters["rows_left"] = window.rows().rowCount();
}
BENCHMARK(BM_CommissionFilterKeepsHalf)->Unit(benchmark::kMillisecond);

void BM_LinkExport(benchmark::State& state) {
    testsupport::RecordingWindow window;
    results::ColumnSnapshot snapshot;
    fillRows(window, snapshot);
    testsupport::TempDir folder;
    const std::filesystem::path target = folder.path() / "links.txt";
    for (auto _ : state) {
        // One dialog answer is queued per export, naming the same target each time.
        window.queueDialogAnswer(target);
        listtools::exportLinks(window, folder.path());
    }
    // Read while the temporary folder still exists; file_size throws if no export wrote the
    // target.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
}
BENCHMARK(BM_LinkExport)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

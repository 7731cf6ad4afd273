// Sorting a results list of 72,000 rows (a 20 x 100 page run's size): the core's sort by a
// numeric column and by the titles in the window's Chinese order, and a header click in the
// shown window (sort, snapshot refresh and repaint). Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise. Aim: at most 50 ms a sort.
//
//   build/bench/sort_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <array>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include "window-qt/AppState.h"
#include "window-qt/MainWindow.h"
#include "window-qt/ResultsTable.h"
#include "window-core/TitleOrder.h"
#include "listtools/RowSort.h"
#include "results/ColumnSnapshot.h"
#include "results/RowStore.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace {

constexpr int kRows = 72000;

// Rows shaped like the page reading's: titles of a few words in varying order, short numbers
// with and without fractions, a ~60-byte link.
void fillRows(results::ResultsList& list) {
    static const std::array<std::string, 12> words = {
        text::gbk("新款"), text::gbk("韩版"), text::gbk("男装"), text::gbk("休闲"),
        text::gbk("夹克"), text::gbk("外套"), text::gbk("春秋"), text::gbk("纯棉"),
        text::gbk("修身"), text::gbk("百搭"), text::gbk("潮流"), text::gbk("包邮"),
    };
    for (int i = 0; i < kRows; ++i) {
        results::Row row;
        row[0] = text::decimal(i + 1);
        for (int word = 0; word < 4; ++word)
            row[1] += words[static_cast<std::size_t>((i * 7 + word * 5 + i / 13) % 12)];
        row[1] += text::decimal(i % 9973);
        row[2] = text::decimal(i % 977);
        row[3] = text::decimal((i * 31) % 5003);
        row[4] = text::decimal((i * 17) % 100000) + ".50";
        row[5] = text::decimal(i % 60);
        row[6] = text::decimal(20 + i % 900) + ".00";
        row[7] = text::decimal((i * 13) % 400) + "." + text::decimal(i % 100);
        row[8] = text::decimal(50 + i % 50) + ".5";
        row[9] =
            "https://detail.item.example/item.htm?spm=a1z10.1&id=" + text::decimal(520000000000LL + (i * 7919) % kRows);
        list.appendFilledRow(std::move(row));
    }
}

// The core alone: a numeric column (佣金), both orders in turn.
void BM_SortByCommission(benchmark::State& state) {
    results::RowStore list;
    fillRows(list);
    results::ColumnSnapshot snapshot;
    snapshot.refresh(list);
    bool descending = false;
    for (auto _ : state) {
        listtools::sortRows(list, snapshot, results::kCommissionColumn,
                            descending ? listtools::SortOrder::Descending : listtools::SortOrder::Ascending);
        descending = !descending;
    }
    state.counters["rows"] = list.rowCount();
}
BENCHMARK(BM_SortByCommission)->Unit(benchmark::kMillisecond);

// Working out the places of all GBK characters in the zh collation, which the first title sort
// of a process does (registered first, so nothing has done it before; one iteration only).
void BM_TitleOrderPreparation(benchmark::State& state) {
    for (auto _ : state)
        windowcore::prepareTitleOrder();
}
BENCHMARK(BM_TitleOrderPreparation)->Unit(benchmark::kMillisecond)->Iterations(1);

// The core with the window's title order (QCollator, zh).
void BM_SortByTitle(benchmark::State& state) {
    results::RowStore list;
    fillRows(list);
    results::ColumnSnapshot snapshot;
    snapshot.refresh(list);
    bool descending = false;
    for (auto _ : state) {
        listtools::sortRows(list, snapshot, results::kTitleColumn,
                            descending ? listtools::SortOrder::Descending : listtools::SortOrder::Ascending,
                            windowcore::rankTitles);
        descending = !descending;
    }
}
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond);

// A header click in the shown window, until the view has been repainted.
void headerClicks(benchmark::State& state, int column) {
    testsupport::TempDir dir;
    qtwindow::AppState appState;
    qtwindow::MainWindow window{appState, dir.path(), "http://127.0.0.1:9", "http://127.0.0.1:9"};
    window.show();
    window.port().withList([&](results::ResultsList& list) {
        fillRows(list);
        appState.snapshot.refresh(list);
    });
    QApplication::processEvents();
    QHeaderView* header = window.findChild<QTableView*>()->horizontalHeader();
    for (auto _ : state) {
        emit header->sectionClicked(column);
        window.repaint();
        QApplication::processEvents();
    }
    state.counters["rows"] = window.resultsTable().rowCount();
}

void BM_WindowHeaderClickCommission(benchmark::State& state) {
    headerClicks(state, results::kCommissionColumn);
}
BENCHMARK(BM_WindowHeaderClickCommission)->Unit(benchmark::kMillisecond);

void BM_WindowHeaderClickTitle(benchmark::State& state) {
    headerClicks(state, results::kTitleColumn);
}
BENCHMARK(BM_WindowHeaderClickTitle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

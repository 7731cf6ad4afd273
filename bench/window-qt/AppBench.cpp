// Speed of the results list in the real window: 100,000 rows appended in one list step to
// the model of a shown view, and a rebuild (delete all rows, then 100,000 appends). Runs on
// the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
//   build/bench/window_qt_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>

#include "window-qt/AppState.h"
#include "window-qt/MainWindow.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace {

constexpr int kRows = 100000;

/// One window for every benchmark, shown, as the program has it.
struct ShownWindow {
    testsupport::TempDir dir;
    qtwindow::AppState state;
    qtwindow::MainWindow window{state, dir.path(), "http://127.0.0.1:9", "http://127.0.0.1:9"};
    ShownWindow() {
        window.show();
        QApplication::processEvents();
    }
};

ShownWindow& shownWindow() {
    static ShownWindow instance;
    return instance;
}

// A row as the page reading appends it: a new row, then its cells one by one.
void appendItems(results::ResultsList& list, int count) {
    const std::string title = text::gbk("2024新款韩版男装休闲夹克外套春秋季");
    for (int i = 0; i < count; ++i) {
        const int row = list.appendRow();
        list.setCellText(row, 0, text::decimal(row + 1));
        list.setCellText(row, 1, title + text::decimal(i));
        list.setCellText(row, 2, text::decimal(i % 977));
        list.setCellText(row, 3, text::decimal(i % 5003));
        list.setCellText(row, 4, text::decimal(i % 1000) + ".50");
        list.setCellText(row, 5, text::decimal(i % 60));
        list.setCellText(row, 6, "129.00");
        list.setCellText(row, 7, text::decimal(i % 40) + ".25");
        list.setCellText(row, 8, "30.00%");
        list.setCellText(row, 9,
                         "https://detail.item.example/item.htm?spm=a1z10.1&id=" + text::decimal(520000000000LL + i));
    }
}

void clearList(results::WindowPort& port) {
    port.withList([](results::ResultsList& list) { list.deleteAllRows(); });
    QApplication::processEvents();
}

// 100,000 appends in one step on an empty list, and the view brought up to date (painted).
void BM_Append100kInOneStep(benchmark::State& state) {
    ShownWindow& shown = shownWindow();
    results::WindowPort& port = shown.window.port();
    for (auto _ : state) {
        state.PauseTiming();
        clearList(port);
        state.ResumeTiming();
        port.withList([](results::ResultsList& list) { appendItems(list, kRows); });
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Append100kInOneStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the event loop until the rows a delete-all let go of are all freed: they go a slice per
// turn of the loop, the first row last.
void finishFreeing(const std::weak_ptr<const results::Row>& firstDeletedRow) {
    while (!firstDeletedRow.expired())
        QApplication::processEvents();
}

// A full rebuild of a list that already holds 100,000 rows: delete all, then 100,000 appends,
// with the freeing of the deleted rows that the event loop does after the step.
void BM_DeleteAllAndAppend100k(benchmark::State& state) {
    ShownWindow& shown = shownWindow();
    results::WindowPort& port = shown.window.port();
    std::weak_ptr<const results::Row> firstRow;
    port.withList([&](results::ResultsList& list) { firstRow = list.sharedRow(0); });
    clearList(port);
    finishFreeing(firstRow);
    port.withList([](results::ResultsList& list) { appendItems(list, kRows); });
    QApplication::processEvents();
    for (auto _ : state) {
        port.withList([&](results::ResultsList& list) {
            firstRow = list.sharedRow(0);
            list.deleteAllRows();
            appendItems(list, kRows);
        });
        QApplication::processEvents();
        finishFreeing(firstRow);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DeleteAllAndAppend100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scrolling to the end of a 100,000-row list and painting it.
void BM_ScrollToEndOf100k(benchmark::State& state) {
    ShownWindow& shown = shownWindow();
    results::WindowPort& port = shown.window.port();
    clearList(port);
    port.withList([](results::ResultsList& list) { appendItems(list, kRows); });
    auto* view = shown.window.findChild<QTableView*>(QString::fromUtf8("超级列表框_高佣采集宝贝"));
    QApplication::processEvents();
    for (auto _ : state) {
        view->scrollToBottom();
        view->viewport()->repaint();
        view->scrollToTop();
        view->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollToEndOf100k)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

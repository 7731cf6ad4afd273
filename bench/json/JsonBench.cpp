#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "collector/PageReading.h"
#include "json/JsonDocument.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"

namespace {

// The 40-item answer page as the page fetch hands it over: GBK text.
const std::string& answerPage() {
    static const std::string page = [] {
        const auto file = os::readWholeFile(std::string(KESTRAVA_TEST_DATA_DIR) + "/answer_page_40.json");
        return file ? text::utf8ToGbk(*file) : std::string();
    }();
    return page;
}

const char* const kItemMembers[] = {"title",   "totalNum",  "biz30day",  "totalFee",  "dayLeft",
                                    "zkPrice", "tkCommFee", "eventRate", "auctionUrl"};

std::unique_ptr<json::JsonDocument> pageList(const json::JsonDocument& answer) {
    auto data = answer.GetMemberDocument("data");
    return data->GetMemberDocument("pageList");
}

// One page read by the page reading itself: parse, page count, every item's member texts.
void readPage(benchmark::State& state) {
    const std::string& page = answerPage();
    if (page.empty()) {
        state.SkipWithError("answer_page_40.json not found");
        return;
    }
    if (collector::parsePage(page).items.size() != 40) {
        state.SkipWithError("answer_page_40.json did not read as 40 items");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(collector::parsePage(page));
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(readPage)->Unit(benchmark::kMicrosecond);

// The parse alone, to tell its share of a page.
void parsePage(benchmark::State& state) {
    const std::string& page = answerPage();
    for (auto _ : state) {
        json::JsonDocument answer;
        benchmark::DoNotOptimize(answer.Parse(page));
    }
}
BENCHMARK(parsePage)->Unit(benchmark::kMicrosecond);

// Everything after the parse: sub-documents and member texts.
void walkParsedPage(benchmark::State& state) {
    json::JsonDocument answer;
    answer.Parse(answerPage());
    for (auto _ : state) {
        const int count = pageList(answer)->GetArrayLength("");
        for (int n = 0; n < count; ++n) {
            auto item = pageList(answer)->GetArrayItemDocument(n, "");
            for (const char* member : kItemMembers)
                benchmark::DoNotOptimize(item->GetMemberText(member));
        }
    }
}
BENCHMARK(walkParsedPage)->Unit(benchmark::kMicrosecond);

// One object of N members: the time per member stays flat when reading is linear in N.
void parseWideObject(benchmark::State& state) {
    std::string text = "{";
    for (int64_t k = 0; k < state.range(0); ++k)
        text += (k ? ",\"m" : "\"m") + std::to_string(k) + "\":1";
    text += "}";
    for (auto _ : state) {
        json::JsonDocument document;
        benchmark::DoNotOptimize(document.Parse(text));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(parseWideObject)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

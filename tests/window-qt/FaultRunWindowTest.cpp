// A whole collection run in the real window against a platform that misbehaves for some
// keywords in every way it can: the run ends, the good pages' rows are all there as the
// platform's catalogue makes them, and the memory stays bounded.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <nlohmann/json.hpp>

#include "SampleCatalog.h"
#include "SamplePlatform.h"
#include "WindowFixture.h"
#include "support/ScopedTransferLimits.h"
#include "window-qt/ResultsTable.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "web/Transfer.h"

using apptest::gbk;
using apptest::qs;
using sampleplatform::Fault;

namespace {

constexpr int kPlatformPages = 3;

// What a keyword's answers hold, as the test expects the run to see them.
enum class Rows {
    Catalogue, // the catalogue's items
    Mangled,   // the catalogue's items with a '?' before and after every title
    None,      // nothing usable
};

struct Plan {
    const char* keyword;        // UTF-8
    std::optional<Fault> fault; // none: a good keyword
    int requests;               // requests the run makes for it (page decisions by hand)
    int pagesWithRows;          // catalogue pages whose items reach the list
    Rows rows;
};

// The box asks for 10 pages; the platform has 3. A failed or unreadable page 1 reports no
// page count, so only page 1 is asked for; a redirect loop costs one request and ten redirects.
const Plan kPlans[] = {
    {"男装", std::nullopt, 3, 3, Rows::Catalogue},
    {"重置", Fault::Reset, 1, 0, Rows::None},
    {"慢", Fault::Slow, 1, 0, Rows::None},
    {"女装", std::nullopt, 3, 3, Rows::Catalogue},
    {"环", Fault::RedirectLoop, 11, 0, Rows::None},
    {"巨", Fault::Huge, 1, 0, Rows::None},
    {"乱码", Fault::BadUtf8, 3, 3, Rows::Mangled},
    {"深", Fault::Deep, 1, 0, Rows::None},
    {"童装", std::nullopt, 3, 3, Rows::Catalogue},
    {"非对象", Fault::NonObjects, 3, 0, Rows::None},
    {"大页", Fault::PagesHuge, 10, 3, Rows::Catalogue}, // 10 asked, 3 have items
    {"负页", Fault::PagesNegative, 1, 1, Rows::Catalogue},
    {"半页", Fault::PagesFraction, 2, 2, Rows::Catalogue},
    {"字页", Fault::PagesString, 2, 2, Rows::Catalogue},
    {"空", Fault::Status204, 1, 0, Rows::None},
    {"零", Fault::OnlyNul, 1, 0, Rows::None},
    {"鞋", std::nullopt, 3, 3, Rows::Catalogue},
};

std::string percentDecoded(const std::string& text) {
    const auto hex = text::hexDigitValue;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string withoutAll(std::string text, const std::string& what) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

// A member as the list shows it: strings as sent (after the answer's percent-decoding),
// integers in decimal, other numbers with up to 15 significant digits.
std::string shown(const nlohmann::json& value) {
    if (value.is_string())
        return percentDecoded(value.get<std::string>());
    if (value.is_number_integer())
        return std::to_string(value.get<long long>());
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value.get<double>());
    return buffer;
}

// The rows a run over kPlans must leave, in list order, made from the catalogue: duplicate
// titles dropped across the whole run, items with 7 days left or fewer dropped.
std::vector<std::vector<std::string>> expectedRows() {
    std::vector<std::vector<std::string>> rows;
    std::set<std::string> seen;
    for (const Plan& plan : kPlans) {
        if (plan.rows == Rows::None)
            continue;
        for (int page = 1; page <= plan.pagesWithRows; ++page) {
            const sampleplatform::SearchQuery query = sampleplatform::makeQuery(
                plan.keyword, std::to_string(page), "40", {"0", "1"}, "50", "100", "5", "20", "999");
            const nlohmann::json answer = nlohmann::json::parse(sampleplatform::searchAnswer(query, kPlatformPages));
            for (const nlohmann::json& item : answer["data"]["pageList"]) {
                std::string title = shown(item["title"]);
                if (plan.rows == Rows::Mangled)
                    title = "?" + title + "?";
                title = withoutAll(withoutAll(title, "<span class=H>"), "</span>");
                if (!seen.insert(title).second)
                    continue;
                if (!(std::atof(shown(item["dayLeft"]).c_str()) - 7 > 0.0000001))
                    continue;
                std::vector<std::string> row{std::to_string(rows.size() + 1), text::gbk(title)};
                for (const char* member :
                     {"totalNum", "biz30day", "totalFee", "dayLeft", "zkPrice", "tkCommFee", "eventRate", "auctionUrl"})
                    row.push_back(text::gbk(shown(item[member])));
                rows.push_back(std::move(row));
            }
        }
    }
    return rows;
}

// The peak resident memory of this process so far, in kB.
long peakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

} // namespace

class FaultRunWindowTest : public QObject {
    Q_OBJECT

private slots:
    void runOverFaultyKeywordsKeepsEveryGoodRow();
};

void FaultRunWindowTest::runOverFaultyKeywordsKeepsEveryGoodRow() {
    // The trickling keyword would hold the run for the full minute; five seconds prove the same.
    const testsupport::ScopedTransferLimits lower({web::transferLimits().maxAnswerBytes, 5000});

    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = kPlatformPages;
    for (const Plan& plan : kPlans) {
        if (plan.fault)
            options.keywordFaults[plan.keyword] = *plan.fault;
    }
    QVERIFY(platform.start(options) > 0);

    apptest::TestWindow t("http://127.0.0.1:9", "http://127.0.0.1:" + std::to_string(platform.port()));
    t.window.startUp();
    QString keywords;
    for (const Plan& plan : kPlans)
        keywords += (keywords.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromUtf8(plan.keyword);
    t.window.findChild<QPlainTextEdit*>(qs("编辑框_高佣关键词"))->setPlainText(keywords);
    QPushButton* start = t.window.findChild<QPushButton*>(qs("按钮_高佣开始采集"));
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!start->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 110000);
    platform.stop();

    const std::vector<std::vector<std::string>> expected = expectedRows();
    qtwindow::ResultsTable& model = t.window.resultsTable();
    QCOMPARE(model.rowCount(), static_cast<int>(expected.size()));
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < results::kColumnCount; ++column)
            QCOMPARE(model.cellText(row, column), expected[std::size_t(row)][std::size_t(column)]);
    QCOMPARE(t.window.statusText(0), qs("全部关键词采集完成！"));
    QCOMPARE(t.window.statusText(1), qs("共采集到：") + QString::number(expected.size()) + qs("件宝贝"));

    // Every keyword got the pages its page 1 asked for, no more.
    const std::vector<sampleplatform::RecordedRequest> requests = platform.requests();
    for (const Plan& plan : kPlans) {
        const std::string q = "q=" + QUrl::toPercentEncoding(QString::fromUtf8(plan.keyword)).toStdString() + "&";
        const auto count = std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
            return request.target.find(q) != std::string::npos;
        });
        QVERIFY2(count == plan.requests, plan.keyword);
    }

    // The 200 MB answer was not held, nor anything like it. The address sanitizer keeps freed
    // memory in quarantine and shadows all of it, and the thread sanitizer shadows every byte
    // several times over, so their builds say nothing about this bound.
    const long peakKb = peakMemoryKb();
    QVERIFY(peakKb > 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    QVERIFY2(peakKb < 200 * 1024, qPrintable(QString::number(peakKb) + QStringLiteral(" kB")));
#endif
}

QTEST_MAIN(FaultRunWindowTest)
#include "FaultRunWindowTest.moc"

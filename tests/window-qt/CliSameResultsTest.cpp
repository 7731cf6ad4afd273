// The window and kestrava-collect, given the same inputs, ask the same recording platform
// for the same pages in the same order and end with the same rows, byte for byte.
// Not labelled threads: it starts a program from a process that already runs threads, which
// ThreadSanitizer cannot follow; the window run it drives is checked there by the other window tests.
// Test labels:
#include <filesystem>
#include <string>
#include <vector>

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "ProgramRun.h"
#include "SamplePlatform.h"
#include "WindowFixture.h"
#include "window-qt/ResultsTable.h"
#include "listtools/LinkExport.h"
#include "listtools/TableExport.h"
#include "os/WholeFile.h"
#include "results/RowStore.h"

using apptest::gbk;
using apptest::qs;

namespace {

// Request targets without the time stamp, the one part that differs from run to run.
std::vector<std::string> targetsOf(const std::vector<sampleplatform::RecordedRequest>& requests, std::size_t from,
                                   std::size_t to) {
    std::vector<std::string> targets;
    // The bound on requests.size() lets a caller pass any end index. A target without "&t=" is
    // kept whole, because find then gives npos and substr takes everything.
    for (std::size_t i = from; i < to && i < requests.size(); ++i)
        targets.push_back(requests[i].target.substr(0, requests[i].target.find("&t=")));
    return targets;
}

} // namespace

// Qt Test pairs the two slots by name: the _data slot fills the table first, then the test runs
// once for each row against a platform and a window of its own.
class CliSameResultsTest : public QObject {
    Q_OBJECT

private slots:
    void sameRequestsAndSameRows_data();
    void sameRequestsAndSameRows();
};

// Each row states the same criteria twice, as program options and as window inputs, and the two
// must agree: "--pages 2" goes with pages "2", "--shop tmall" with selection 2. Rate and price
// have no column; the test reads them out of the options.
void CliSameResultsTest::sameRequestsAndSameRows_data() {
    QTest::addColumn<QStringList>("options");    // kestrava-collect's criteria options
    QTest::addColumn<int>("shopType");           // the window's selection of 组合框1
    QTest::addColumn<QString>("pages");          // 编辑框_高佣页数
    QTest::addColumn<QString>("daysLeft");       // 编辑框_高佣金过滤5
    QTest::addColumn<QString>("filterKeywords"); // 编辑框_高佣过滤关键词

    // With no options given, the program's own defaults have to lead to the same requests as the
    // window's first selection and 10 pages.
    QTest::newRow("defaults") << QStringList{} << 0 << qs("10") << qs("7") << QString();
    QTest::newRow("other criteria and filter keywords")
        << QStringList{qs("--shop"),     qs("tmall"), qs("--pages"),      qs("2"),
                       qs("--rate-low"), qs("60"),    qs("--price-high"), qs("500")}
        << 2 << qs("2") << qs("20") << qs("爆款|包邮");
    // The empty value after "--pages" stands for an emptied box, and it keeps the options in
    // pairs.
    QTest::newRow("first page only") << QStringList{qs("--pages"), QString(), qs("--shop"), qs("taobao")} << 1
                                     << QString() << qs("7") << qs("限量");
}

void CliSameResultsTest::sameRequestsAndSameRows() {
    QFETCH(QStringList, options);
    QFETCH(int, shopType);
    QFETCH(QString, pages);
    QFETCH(QString, daysLeft);
    QFETCH(QString, filterKeywords);

    sampleplatform::SamplePlatform platform;
    sampleplatform::Options serverOptions;
    serverOptions.port = 0;
    serverOptions.pages = 4;
    QVERIFY(platform.start(serverOptions) > 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(platform.port());
    const std::string filterList = filterKeywords.toStdString(); // UTF-8

    // The window, clicked as a user would.
    apptest::TestWindow t("http://127.0.0.1:9", base);
    t.window.startUp();
    t.window.setBoxText(results::Box::SearchKeywords, gbk("男装\r\n女装\r\n男装 外套\r\n童装"));
    t.window.setBoxText(results::Box::PagesPerKeyword, pages.toStdString());
    t.window.setBoxText(results::Box::DaysLeft, daysLeft.toStdString());
    t.window.setBoxText(results::Box::FilterKeywords, text::utf8ToGbk(filterList));
    for (int i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == qs("--rate-low"))
            t.window.setBoxText(results::Box::RateLow, options[i + 1].toStdString());
        if (options[i] == qs("--price-high"))
            t.window.setBoxText(results::Box::PriceHigh, options[i + 1].toStdString());
    }
    auto* combo = t.window.findChild<QComboBox*>(qs("组合框1"));
    QVERIFY(combo);
    combo->setCurrentIndex(shopType);
    auto* start = t.window.findChild<QPushButton*>(qs("按钮_高佣开始采集"));
    QVERIFY(start);
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 60000);
    const std::size_t windowRequests = platform.requests().size();
    results::RowStore windowRows;
    const qtwindow::ResultsTable& model = t.window.resultsTable();
    for (int row = 0; row < model.rowCount(); ++row) {
        results::Row cells;
        for (int column = 0; column < results::kColumnCount; ++column)
            cells[static_cast<std::size_t>(column)] = model.cellText(row, column);
        windowRows.appendFilledRow(cells);
    }

    // kestrava-collect with the same inputs, copied into a program directory of its own: the
    // build tree's data/ (a developer's settings, history and keyword file) is never read or written.
    const clitest::ProgramCopy copy;
    const std::filesystem::path keywordFile = copy.directory / "keywords.txt";
    const std::filesystem::path filterFile = copy.directory / "filter.txt";
    const std::filesystem::path csv = copy.directory / "rows.csv";
    const std::filesystem::path links = copy.directory / "links.txt";
    QVERIFY(os::writeWholeFile(keywordFile, "男装\n女装\n男装 外套\n童装\n"));
    QVERIFY(os::writeWholeFile(filterFile, text::utf8ToGbk(filterList)));
    QStringList arguments = options;
    arguments << qs("--search-base") << QString::fromStdString(base) << qs("--keywords")
              << QString::fromStdString(keywordFile.string()) << qs("--filter-keywords")
              << QString::fromStdString(filterFile.string()) << qs("--days-left") << daysLeft << qs("--csv")
              << QString::fromStdString(csv.string()) << qs("--encoding") << qs("gbk") << qs("--links")
              << QString::fromStdString(links.string());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(qs("LC_ALL"), qs("C"));
    program.setProcessEnvironment(environment);
    program.start(QString::fromStdString(copy.executable.string()), arguments);
    QVERIFY(program.waitForFinished(120000));
    QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());

    const std::vector<sampleplatform::RecordedRequest> requests = platform.requests();
    QVERIFY(windowRequests >= 4);
    QCOMPARE(requests.size(), 2 * windowRequests);
    QCOMPARE(targetsOf(requests, windowRequests, requests.size()), targetsOf(requests, 0, windowRequests));
    QVERIFY(windowRows.rowCount() > 0);
    QCOMPARE(os::readWholeFile(csv).value_or("<missing>"),
             listtools::tableCsv(windowRows, listtools::TableEncoding::Gbk));
    QCOMPARE(os::readWholeFile(links).value_or("<missing>"), listtools::linkExportText(windowRows));
}

QTEST_MAIN(CliSameResultsTest)
#include "CliSameResultsTest.moc"

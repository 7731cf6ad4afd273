// Collection runs driven through the real window against the sample platform: the start
// click, the list filling, filters and exports clicked while rows arrive, and the window
// closed in the middle of a run.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <httplib.h>

#include "SamplePlatform.h"
#include "WindowFixture.h"
#include "window-qt/CoreText.h"
#include "window-qt/ResultsTable.h"
#include "collector/CollectionRun.h"
#include "os/WholeFile.h"
#include "results/HeadlessWindow.h"
#include "support/Gate.h"
#include "support/RecordingServer.h"
#include "support/ResultPage.h"
#include "support/TempDir.h"
#include "text/GbkText.h"

using apptest::gbk;
using apptest::qs;

namespace {

std::string baseUrlOf(const sampleplatform::SamplePlatform& platform) {
    return "http://127.0.0.1:" + std::to_string(platform.port());
}

QPushButton* button(apptest::TestWindow& t, const char* name) {
    return t.window.findChild<QPushButton*>(qs(name));
}

// The rows the core collects for the same boxes, with no window at all.
std::vector<results::Row> collectWithoutWindow(const std::string& baseUrl, const std::string& keywords,
                                               const std::string& pages) {
    testsupport::TempDir dir;
    results::HeadlessWindow window;
    window.setBoxText(results::Box::SearchKeywords, keywords);
    window.setBoxText(results::Box::PagesPerKeyword, pages);
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    collector::CollectionRun run(window, state, snapshot, dir.path(), baseUrl);
    run.start();
    while (run.running())
        QTest::qWait(5);
    std::vector<results::Row> rows;
    for (int row = 0; row < window.rows().rowCount(); ++row)
        rows.push_back(*window.rows().sharedRow(row));
    return rows;
}

// Answer pages written out by hand, by keyword (UTF-8) and page number.
std::string handWrittenPage(const std::string& keyword, const std::string& page) {
    if (keyword == "男装" && page == "1")
        return R"({"data":{"pageList":[)"
               R"({"title":"<span class=H>男装</span>外套","totalNum":12,"biz30day":"340","totalFee":"56.78",)"
               R"("dayLeft":30,"zkPrice":29.9,"tkCommFee":8.97,"eventRate":30.5,"auctionUrl":"http://item.example/a"},)"
               R"({"title":"短袖%25纯棉","totalNum":1,"biz30day":1,"totalFee":1,"dayLeft":7,"zkPrice":1,)"
               R"("tkCommFee":1,"eventRate":1,"auctionUrl":"http://item.example/b"},)"
               R"({"title":"<SPAN class=H>T恤</SPAN>","totalNum":"5","biz30day":"6","totalFee":"7.00",)"
               R"("dayLeft":"7.5","zkPrice":"19.90","tkCommFee":"1.5","eventRate":"20","auctionUrl":"http://item.example/c"})"
               R"(],"paginator":{"pages":2}}})";
    if (keyword == "男装" && page == "2")
        return R"({"data":{"pageList":[)"
               R"({"title":"男装外套","dayLeft":99,"auctionUrl":"http://item.example/d"},)"
               R"({"title":"短袖%25纯棉","dayLeft":9,"auctionUrl":"http://item.example/e"},)"
               R"({"title":"衬衫","totalNum":2,"auctionUrl":"http://item.example/f"},)"
               R"({"title":"夹%E5%85%8B","totalNum":3,"biz30day":4,"totalFee":null,"dayLeft":8,"zkPrice":10,)"
               R"("tkCommFee":1,"eventRate":10,"auctionUrl":"http://item.example/g"})"
               R"(],"paginator":{"pages":2}}})";
    if (keyword == "女装" && page == "1")
        return R"({"data":{"pageList":[)"
               R"({"title":"连衣裙","totalNum":1,"biz30day":2,"totalFee":3.5,"dayLeft":100,"zkPrice":99,)"
               R"("tkCommFee":1e2,"eventRate":0.5,"auctionUrl":"http://item.example/h"}]}})";
    return R"({"data":{"pageList":[],"paginator":{"pages":0}}})";
}

} // namespace

class CollectionWindowTest : public QObject {
    Q_OBJECT

private slots:
    void clickFillsTheListWithTheRowsWorkedOutByHand();
    void clickFillsTheListAndReportsTheCount();
    void filtersAndExportsDuringARunKeepListAndSnapshotInStep();
    void closingTheWindowDuringARunEndsItPromptly();
    void closingTheWindowStopsTheWorkerAndNothingIsSentAfterIt();
    void stopInTheMenuBarEndsTheRunAndKeepsItsRows();
    void enabledStartButtonFindsTheRunDoneAndStartsAnother();
    void criteriaTypedDuringARunReachTheNextRequest();
    void closingInterruptsARunWhileFiltersAndExportsRun();
};

void CollectionWindowTest::clickFillsTheListWithTheRowsWorkedOutByHand() {
    testsupport::RecordingServer platform([](const httplib::Request& request, httplib::Response& response) {
        response.set_content(handWrittenPage(request.get_param_value("q"), request.get_param_value("toPage")),
                             "application/json");
    });
    apptest::TestWindow t("http://127.0.0.1:9", platform.baseUrl());
    t.window.startUp();
    t.window.setBoxText(results::Box::SearchKeywords, gbk("男装\r\n女装"));
    QPushButton* start = button(t, "按钮_高佣开始采集");
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 30000);

    // Page 1: the title loses its marks; 7 days left is not more than 7; an upper-case tag stays
    // and texts are shown as sent. Page 2: a cleaned title seen before, a title seen before
    // (though left out for its days), no days left, a percent-encoded title and a null member.
    const char* const expected[][results::kColumnCount] = {
        {"1", "男装外套", "12", "340", "56.78", "30", "29.9", "8.97", "30.5", "http://item.example/a"},
        {"2", "<SPAN class=H>T恤</SPAN>", "5", "6", "7.00", "7.5", "19.90", "1.5", "20", "http://item.example/c"},
        {"3", "夹克", "3", "4", "", "8", "10", "1", "10", "http://item.example/g"},
        {"4", "连衣裙", "1", "2", "3.5", "100", "99", "100", "0.5", "http://item.example/h"},
    };
    qtwindow::ResultsTable& model = t.window.resultsTable();
    QCOMPARE(model.rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < results::kColumnCount; ++column)
            QCOMPARE(QString::fromStdString(text::gbkToUtf8(model.cellText(row, column))), qs(expected[row][column]));
    QCOMPARE(t.window.statusText(1), qs("共采集到：4件宝贝"));
    const auto requests = platform.requests();
    QCOMPARE(static_cast<int>(requests.size()), 3);
    QVERIFY(requests[0].target.find("q=%E7%94%B7%E8%A3%85&channel=qqhd&toPage=1&") != std::string::npos);
    QVERIFY(requests[1].target.find("q=%E7%94%B7%E8%A3%85&channel=qqhd&toPage=2&") != std::string::npos);
    QVERIFY(requests[2].target.find("q=%E5%A5%B3%E8%A3%85&channel=qqhd&toPage=1&") != std::string::npos);
}

void CollectionWindowTest::clickFillsTheListAndReportsTheCount() {
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = 3;
    QVERIFY(platform.start(options) > 0);
    const std::string keywords = gbk("男装\r\n女装");

    apptest::TestWindow t("http://127.0.0.1:9", baseUrlOf(platform));
    t.window.startUp();
    auto* keywordBox = t.window.findChild<QPlainTextEdit*>(qs("编辑框_高佣关键词"));
    QVERIFY(keywordBox);
    keywordBox->setPlainText(qs("男装\n女装"));
    QPushButton* start = button(t, "按钮_高佣开始采集");
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!start->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 30000);

    const std::vector<results::Row> expected = collectWithoutWindow(baseUrlOf(platform), keywords, "10");
    qtwindow::ResultsTable& model = t.window.resultsTable();
    QVERIFY(!expected.empty());
    QCOMPARE(model.rowCount(), static_cast<int>(expected.size()));
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < results::kColumnCount; ++column)
            QCOMPARE(model.cellText(row, column),
                     expected[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
    // What the view shows is the same text, converted from GBK.
    QCOMPARE(model.index(0, 1).data().toString(), qtwindow::fromCoreText(expected[0][1]));

    QCOMPARE(t.window.statusText(0), qs("全部关键词采集完成！"));
    QCOMPARE(t.window.statusText(1), qs("共采集到：") + QString::number(model.rowCount()) + qs("件宝贝"));
    // The fields themselves already show the last texts when the button comes back.
    QCOMPARE(t.window.findChild<QLabel*>(qs("statusPart0"))->text(), qs("全部关键词采集完成！"));
    QCOMPARE(t.window.findChild<QLabel*>(qs("statusPart1"))->text(), t.window.statusText(1));
    QCOMPARE(t.state.snapshot.size(), model.rowCount());
    QCOMPARE(os::readWholeFile(t.dir.path() / std::filesystem::path(u8"高佣搜索关键词.txt")).value_or("?"), keywords);
    // Three pages for each keyword, as the platform reports 3 and the box asks for 10.
    QCOMPARE(static_cast<int>(platform.requests().size()), 3 + 3 + 3 * 2);
}

void CollectionWindowTest::filtersAndExportsDuringARunKeepListAndSnapshotInStep() {
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = 8;
    options.delayMs = 15;
    QVERIFY(platform.start(options) > 0);

    apptest::TestWindow t("http://127.0.0.1:9", baseUrlOf(platform));
    t.window.startUp();
    t.window.setBoxText(results::Box::SearchKeywords, gbk("男装\r\n女装\r\n童装"));
    t.window.setBoxText(results::Box::CommissionLow, "-1");
    t.window.setBoxText(results::Box::CommissionHigh, "100000");
    // Each export goes to a new file, so the dialog never asks about replacing one.
    int exports = 0;
    auto exportPath = [&t](int number) { return t.dir.path() / ("links" + std::to_string(number) + ".txt"); };
    t.window.setSaveDialogDriver([&](QFileDialog& dialog) {
        dialog.selectFile(qtwindow::fromPath(exportPath(++exports)));
        dialog.open();
        QMetaObject::invokeMethod(&dialog, "accept");
        return dialog.result();
    });

    QPushButton* start = button(t, "按钮_高佣开始采集");
    qtwindow::ResultsTable& model = t.window.resultsTable();
    // Between any two events the window handles, a filter click and now and then an export,
    // each followed by a look at the list, the snapshot and the file.
    int checks = 0;
    QString fault;
    QTimer clicker;
    clicker.setInterval(0);
    connect(&clicker, &QTimer::timeout, [&] {
        if (!fault.isEmpty())
            return;
        QTest::mouseClick(button(t, "按钮_高佣金过滤"), Qt::LeftButton);
        // Every row passes these bounds: the filter keeps the list as it was, renumbered.
        if (t.state.snapshot.size() != model.rowCount())
            fault = QStringLiteral("snapshot and list differ after a filter");
        for (int row = 0; row < model.rowCount() && fault.isEmpty(); ++row) {
            if (model.cellText(row, 0) != std::to_string(row + 1) || model.cellText(row, 1).empty())
                fault = QStringLiteral("row %1 lost its number or title").arg(row);
        }
        if (++checks % 25 == 0) {
            QTest::mouseClick(button(t, "按钮_高佣导出网址"), Qt::LeftButton);
            const std::string links = os::readWholeFile(exportPath(exports)).value_or("");
            if (std::count(links.begin(), links.end(), '\n') != model.rowCount())
                fault = QStringLiteral("export and list differ");
        }
    });
    QTest::mouseClick(start, Qt::LeftButton);
    clicker.start();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 60000);
    clicker.stop();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(checks > 3);
    // Filters that keep every row, applied between pages, leave what a run alone collects.
    const std::vector<results::Row> expected =
        collectWithoutWindow(baseUrlOf(platform), gbk("男装\r\n女装\r\n童装"), "10");
    QCOMPARE(model.rowCount(), static_cast<int>(expected.size()));
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.cellText(row, 9), expected[std::size_t(row)][9]);
}

void CollectionWindowTest::closingTheWindowStopsTheWorkerAndNothingIsSentAfterIt() {
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = 10;
    options.delayMs = 300;
    QVERIFY(platform.start(options) > 0);

    auto* t = new apptest::TestWindow("http://127.0.0.1:9", baseUrlOf(platform));
    t->window.startUp();
    t->window.setBoxText(results::Box::SearchKeywords, gbk("男装\r\n女装\r\n童装"));
    QTest::mouseClick(button(*t, "按钮_高佣开始采集"), Qt::LeftButton);
    // Close while the third request waits for its answer: the next one would follow it at once.
    QTRY_VERIFY_WITH_TIMEOUT(platform.requests().size() >= 3, 10000);
    const std::size_t sentBeforeClose = platform.requests().size();
    t->window.close();
    delete t; // the worker has ended: the window waits for it
    // Once the platform has stopped, every request that reached it is counted.
    platform.stop();
    QCOMPARE(platform.requests().size(), sentBeforeClose);
}

void CollectionWindowTest::stopInTheMenuBarEndsTheRunAndKeepsItsRows() {
    // Page 2 is held: the stop must not wait for it.
    testsupport::Gate held;
    testsupport::RecordingServer platform([&](const httplib::Request& request, httplib::Response& response) {
        const int page = request.has_param("toPage") ? std::stoi(request.get_param_value("toPage")) : 1;
        if (page == 2)
            held.wait();
        response.set_content(testsupport::resultPage(3, 3, (page - 1) * 3 + 1), "application/json");
    });
    apptest::TestWindow t("http://127.0.0.1:9", platform.baseUrl());
    t.window.startUp();
    t.window.setBoxText(results::Box::PagesPerKeyword, "3");
    QAction* stop = t.window.findChild<QAction*>(QStringLiteral("stopAction"));
    QVERIFY(stop);
    QCOMPARE(stop->text(), qs("停止采集"));
    QVERIFY(!stop->isEnabled());
    QPushButton* start = button(t, "按钮_高佣开始采集");
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(stop->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(t.window.resultsTable().rowCount(), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(platform.requests().size(), std::size_t(2), 10000);

    stop->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 10000);
    QVERIFY(!t.window.collectionRunning());
    QVERIFY(!stop->isEnabled());
    QCOMPARE(t.window.statusText(0), qs("采集已停止！"));
    QCOMPARE(t.window.resultsTable().rowCount(), 3);
    held.open();
}

void CollectionWindowTest::closingTheWindowDuringARunEndsItPromptly() {
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.fault = sampleplatform::Fault::Hang;
    QVERIFY(platform.start(options) > 0);

    auto* t = new apptest::TestWindow("http://127.0.0.1:9", baseUrlOf(platform));
    t->window.startUp();
    QTest::mouseClick(button(*t, "按钮_高佣开始采集"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!platform.requests().empty(), 10000);

    QElapsedTimer timer;
    timer.start();
    t->window.close();
    delete t;
    // The platform would hold the request for a minute; closing must not wait for it.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    platform.stop();
}

void CollectionWindowTest::enabledStartButtonFindsTheRunDoneAndStartsAnother() {
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = 4;
    QVERIFY(platform.start(options) > 0);
    const std::string keywords = gbk("男装\r\n女装\r\n童装");
    const std::vector<results::Row> expected = collectWithoutWindow(baseUrlOf(platform), keywords, "10");
    QVERIFY(!expected.empty());

    apptest::TestWindow t("http://127.0.0.1:9", baseUrlOf(platform));
    t.window.startUp();
    t.window.setBoxText(results::Box::SearchKeywords, keywords);
    QPushButton* start = button(t, "按钮_高佣开始采集");
    qtwindow::ResultsTable& model = t.window.resultsTable();
    // Looks between any two events the window handles; the first time the button is enabled,
    // the run must be complete, and a click on it must start the next run.
    struct Seen {
        int rows = -1;
        int shownRows = -1;
        int snapshotRows = -1;
        QString status0, status1;
        bool secondRunStarted = false;
    } seen;
    int runsEnded = 0;
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, [&] {
        if (!start->isEnabled() || runsEnded > 0)
            return;
        ++runsEnded;
        seen.rows = model.rowCount();
        seen.shownRows = model.rowCount(QModelIndex());
        seen.snapshotRows = t.state.snapshot.size();
        seen.status0 = t.window.statusText(0);
        seen.status1 = t.window.statusText(1);
        QTest::mouseClick(start, Qt::LeftButton);
        seen.secondRunStarted = !start->isEnabled();
    });
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!start->isEnabled());
    watcher.start();
    QTRY_VERIFY_WITH_TIMEOUT(runsEnded == 1, 30000);
    QCOMPARE(seen.rows, static_cast<int>(expected.size()));
    QCOMPARE(seen.shownRows, seen.rows);
    QCOMPARE(seen.snapshotRows, seen.rows);
    QCOMPARE(seen.status0, qs("全部关键词采集完成！"));
    QCOMPARE(seen.status1, qs("共采集到：") + QString::number(seen.rows) + qs("件宝贝"));
    QVERIFY(seen.secondRunStarted);
    // The second run asks for the same pages again and ends with the same rows.
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 30000);
    watcher.stop();
    QCOMPARE(model.rowCount(), static_cast<int>(expected.size()));
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < results::kColumnCount; ++column)
            QCOMPARE(model.cellText(row, column),
                     expected[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
    // Two runs in the window and the one without it.
    QCOMPARE(static_cast<int>(platform.requests().size()), 3 * 3 * 4);
}

void CollectionWindowTest::criteriaTypedDuringARunReachTheNextRequest() {
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = 3;
    options.delayMs = 300; // time enough to type while the first page is on its way
    QVERIFY(platform.start(options) > 0);

    apptest::TestWindow t("http://127.0.0.1:9", baseUrlOf(platform));
    t.window.startUp();
    t.window.setBoxText(results::Box::SearchKeywords, gbk("男装"));
    auto* rateLow = t.window.findChild<QLineEdit*>(qs("编辑框_佣金比例低"));
    auto* daysLeft = t.window.findChild<QLineEdit*>(qs("编辑框_高佣金过滤5"));
    QPushButton* start = button(t, "按钮_高佣开始采集");
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(platform.requests().size() == 1, 10000);
    // Typed while page 1 is on its way: pages 2 and 3 are asked with the new rate.
    QTest::keyClick(rateLow, Qt::Key_End);
    QTest::keyClick(rateLow, Qt::Key_Backspace);
    QTest::keyClick(rateLow, Qt::Key_Backspace);
    QTest::keyClicks(rateLow, qs("33"));
    // Once page 1's rows are shown, a days-left bound no item passes: pages 2 and 3 add none.
    qtwindow::ResultsTable& model = t.window.resultsTable();
    QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, 10000);
    QVERIFY(platform.requests().size() <= 2); // page 2 is still on its way
    daysLeft->setText(qs("1000"));
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 30000);

    const std::vector<sampleplatform::RecordedRequest> requests = platform.requests();
    QCOMPARE(static_cast<int>(requests.size()), 3);
    QVERIFY2(requests[0].target.find("&startTkRate=50&") != std::string::npos, requests[0].target.c_str());
    for (std::size_t i = 1; i < requests.size(); ++i)
        QVERIFY2(requests[i].target.find("&startTkRate=33&") != std::string::npos, requests[i].target.c_str());
    // No item has more than 1000 days left: the rows are page 1's alone.
    for (int row = 0; row < model.rowCount(); ++row)
        QVERIFY(text::toNumber(model.cellText(row, 5)) > 7);
    const std::string firstPageOnly = [&] {
        sampleplatform::SamplePlatform single;
        sampleplatform::Options one = options;
        one.pages = 1;
        one.delayMs = 0;
        single.start(one);
        const std::vector<results::Row> rows = collectWithoutWindow(baseUrlOf(single), gbk("男装"), "10");
        single.stop();
        return std::to_string(rows.size());
    }();
    QCOMPARE(std::to_string(model.rowCount()), firstPageOnly);
}

void CollectionWindowTest::closingInterruptsARunWhileFiltersAndExportsRun() {
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = 1000; // far more than the run can fetch before the close
    options.delayMs = 5;
    QVERIFY(platform.start(options) > 0);

    auto* t = new apptest::TestWindow("http://127.0.0.1:9", baseUrlOf(platform));
    t->window.startUp();
    t->window.setBoxText(results::Box::SearchKeywords, gbk("男装"));
    t->window.setBoxText(results::Box::PagesPerKeyword, "1000");
    t->window.setBoxText(results::Box::CommissionLow, "-1");
    t->window.setBoxText(results::Box::CommissionHigh, "100000");
    const std::filesystem::path folder = t->dir.path();
    int exports = 0;
    auto exportPath = [&folder](int number) { return folder / ("links" + std::to_string(number) + ".txt"); };
    t->window.setSaveDialogDriver([&](QFileDialog& dialog) {
        dialog.selectFile(qtwindow::fromPath(exportPath(++exports)));
        dialog.open();
        QMetaObject::invokeMethod(&dialog, "accept");
        return dialog.result();
    });

    // Filters and exports between the run's pages; once a few pages are in, the same handler
    // closes the window right after a filter, while the worker is between or inside page steps.
    int checks = 0;
    bool closed = false;
    QString fault;
    QTimer clicker;
    clicker.setInterval(0);
    connect(&clicker, &QTimer::timeout, [&] {
        if (closed || !fault.isEmpty())
            return;
        qtwindow::ResultsTable& model = t->window.resultsTable();
        QTest::mouseClick(button(*t, "按钮_高佣金过滤"), Qt::LeftButton);
        if (t->state.snapshot.size() != model.rowCount())
            fault = QStringLiteral("snapshot and list differ after a filter");
        if (++checks % 10 == 0) {
            QTest::mouseClick(button(*t, "按钮_高佣导出网址"), Qt::LeftButton);
            const std::string links = os::readWholeFile(exportPath(exports)).value_or("");
            if (std::count(links.begin(), links.end(), '\n') != model.rowCount())
                fault = QStringLiteral("export and list differ");
        }
        if (model.rowCount() >= 120 && checks >= 20) {
            closed = true;
            t->window.close();
        }
    });
    QTest::mouseClick(button(*t, "按钮_高佣开始采集"), Qt::LeftButton);
    clicker.start();
    QTRY_VERIFY_WITH_TIMEOUT(closed || !fault.isEmpty(), 120000);
    clicker.stop();
    delete t;
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(exports >= 2);
    // The close ended the run: the platform saw far fewer requests than the run would make.
    QVERIFY(platform.requests().size() < 1000);
    platform.stop();
}

QTEST_MAIN(CollectionWindowTest)
#include "CollectionWindowTest.moc"

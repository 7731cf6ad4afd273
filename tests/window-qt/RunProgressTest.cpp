// The run's progress bar in the menu bar's corner, in the real window offscreen against a
// loopback platform: shown with the run's keyword, page, elapsed time and estimate while a run
// is active, gone when it ends, normally or with the window closing.
#include <chrono>
#include <string>

#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>
#include <QtTest>

#include <httplib.h>

#include "WindowFixture.h"
#include "window-qt/RunProgressBar.h"
#include "support/Gate.h"
#include "support/RecordingServer.h"
#include "support/ResultPage.h"

using apptest::qs;

namespace {

using testsupport::Gate;

// One item a page, titled after its keyword and page so no two are alike; three pages a keyword.
void answerPage(const httplib::Request& request, httplib::Response& response) {
    const std::string title = request.get_param_value("q") + "-" + request.get_param_value("toPage");
    response.set_header("Connection", "close");
    const testsupport::ResultItem item = {{"title", testsupport::jsonText(title)},
                                          {"tkCommFee", "5"},
                                          {"dayLeft", "30"},
                                          {"auctionUrl", testsupport::jsonText("http://item.example/" + title)}};
    response.set_content(testsupport::resultPageOf({item}, 3), "application/json");
}

// Where every control of the client area is, to see that none moves.
QStringList clientGeometries(qtwindow::MainWindow& window) {
    QStringList places;
    for (QWidget* widget : window.findChild<QWidget*>(QStringLiteral("clientArea"))->findChildren<QWidget*>())
        if (!widget->objectName().isEmpty()) {
            const QRect place = widget->geometry();
            places << QStringLiteral("%1 %2,%3 %4x%5")
                          .arg(widget->objectName())
                          .arg(place.x())
                          .arg(place.y())
                          .arg(place.width())
                          .arg(place.height());
        }
    return places;
}

} // namespace

class RunProgressTest : public QObject {
    Q_OBJECT

private slots:
    void progressText_data();
    void progressText();
    void shownDuringARunAndGoneAtItsEnd();
    void goneWhenTheWindowClosesDuringARun();
};

void RunProgressTest::progressText_data() {
    QTest::addColumn<int>("keyword");
    QTest::addColumn<int>("keywords");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("before the first keyword") << 0 << 0 << 0 << 0 << qint64(1500) << qs("准备采集  已用 0:01");
    QTest::newRow("first page under way")
        << 1 << 3 << 0 << 0 << qint64(4000) << qs("关键词 1/3  第 1/? 页  已用 0:04  剩余约 --:--");
    QTest::newRow("a quarter done") << 2 << 4 << 0 << 0 << qint64(60000)
                                    << qs("关键词 2/4  第 1/? 页  已用 1:00  剩余约 3:00");
    QTest::newRow("half of the second keyword")
        << 2 << 2 << 5 << 10 << qint64(90000) << qs("关键词 2/2  第 6/10 页  已用 1:30  剩余约 0:30");
    QTest::newRow("last page in") << 1 << 1 << 10 << 10 << qint64(3723000)
                                  << qs("关键词 1/1  第 10/10 页  已用 1:02:03  剩余约 0:00");
}

void RunProgressTest::progressText() {
    QFETCH(int, keyword);
    QFETCH(int, keywords);
    QFETCH(int, page);
    QFETCH(int, lastPage);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, expected);
    const collector::RunPosition position{std::size_t(keyword), std::size_t(keywords), page, lastPage};
    QCOMPARE(qtwindow::RunProgressBar::progressText(position, elapsedMs), expected);
}

void RunProgressTest::shownDuringARunAndGoneAtItsEnd() {
    // Page 2 of the second keyword waits until the test has looked at the bar.
    Gate held;
    testsupport::RecordingServer platform([&](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("q") == "女装" && request.get_param_value("toPage") == "2")
            held.wait();
        answerPage(request, response);
    });
    apptest::TestWindow t("http://127.0.0.1:9", platform.baseUrl());
    t.window.startUp();
    t.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.window));
    t.window.setBoxText(results::Box::SearchKeywords, apptest::gbk("男装\r\n女装"));
    t.window.setBoxText(results::Box::PagesPerKeyword, "3");
    qtwindow::RunProgressBar& bar = t.window.runProgress();
    auto* menuBar = t.window.findChild<QMenuBar*>(QStringLiteral("menuBar"));
    QCOMPARE(menuBar->cornerWidget(Qt::TopRightCorner), static_cast<QWidget*>(&bar));
    QVERIFY(!bar.isVisible());
    const QStringList placesBefore = clientGeometries(t.window);
    const QStringList statusBefore = {t.window.statusText(0), t.window.statusText(1), t.window.statusText(2)};

    auto* start = t.window.findChild<QPushButton*>(qs("按钮_高佣开始采集"));
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(bar.isVisible());
    // Keyword 1 went through its three pages; page 1 of keyword 2 is in, page 2 is held.
    QTRY_VERIFY_WITH_TIMEOUT(bar.text().startsWith(qs("关键词 2/2  第 2/3 页  已用 0:")), 20000);
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.value(), 667); // (1 + 1/3) of 2 keywords, in tenths of a percent
    QVERIFY2(bar.text().contains(QRegularExpression(qs("已用 \\d+:\\d\\d  剩余约 \\d+:\\d\\d$"))),
             qPrintable(bar.text()));
    // Inside the menu bar, at its right end, over none of the menus.
    QVERIFY(menuBar->rect().contains(bar.geometry()));
    QVERIFY(bar.geometry().right() > menuBar->width() - 20);
    for (QAction* action : menuBar->actions())
        QVERIFY(!menuBar->actionGeometry(action).intersects(bar.geometry()));
    QCOMPARE(clientGeometries(t.window), placesBefore);
    // The run's own status texts are there as ever.
    QVERIFY(t.window.statusText(0).contains(qs("女装")));
    QVERIFY(t.window.statusText(0) != statusBefore[0]);

    held.open();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 20000);
    QTRY_VERIFY(bar.isHidden());
    QCOMPARE(t.window.statusText(0), qs("全部关键词采集完成！"));
    QCOMPARE(clientGeometries(t.window), placesBefore);
    QCOMPARE(platform.requests().size(), std::size_t(6));

    // A second run shows it again from its own start.
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(bar.isVisible());
    QVERIFY(bar.text().startsWith(qs("准备采集")) || bar.text().startsWith(qs("关键词 ")));
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 20000);
    QTRY_VERIFY(bar.isHidden());
}

void RunProgressTest::goneWhenTheWindowClosesDuringARun() {
    Gate held;
    testsupport::RecordingServer platform([&](const httplib::Request& request, httplib::Response& response) {
        held.wait();
        answerPage(request, response);
    });
    apptest::TestWindow t("http://127.0.0.1:9", platform.baseUrl());
    t.window.startUp();
    t.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.window));
    qtwindow::RunProgressBar& bar = t.window.runProgress();
    QTest::mouseClick(t.window.findChild<QPushButton*>(qs("按钮_高佣开始采集")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!platform.requests().empty(), 20000);
    QTRY_VERIFY(bar.text().startsWith(qs("关键词 1/1  第 1/? 页")));
    QVERIFY(bar.isVisible());

    t.window.close();
    QVERIFY(!t.window.collectionRunning());
    QVERIFY(bar.isHidden());
    held.open();
}

QTEST_MAIN(RunProgressTest)
#include "RunProgressTest.moc"

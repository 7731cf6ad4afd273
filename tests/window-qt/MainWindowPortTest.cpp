// The window's operations as the core uses them: list, status bar and boxes, from the window's
// thread and from a worker thread, the batching of list changes, and shutdown with a worker
// blocked in a call.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include "WindowFixture.h"
#include "results/PackedRow.h"
#include "window-qt/CoreText.h"
#include "window-qt/MainWindowPort.h"
#include "window-qt/ResultsTable.h"
#include "window-qt/StatusBar.h"

using apptest::gbk;
using apptest::qs;
using results::Box;
using results::ResultsList;

Q_DECLARE_METATYPE(Box)

namespace {

/// Runs `body` on a new thread while this thread runs an event loop, and returns when it
/// has finished. The loop is what carries out the worker's calls on the window.
template <class Body> void runOnWorker(Body body) {
    QEventLoop loop;
    std::thread worker([&] {
        body();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

/// Ends the test process with `failure` unless it is destroyed within ten seconds: for a step
/// that hangs when what it tests is broken, and leaves a thread nothing can release.
class Watchdog {
public:
    explicit Watchdog(const char* failure)
        : m_thread([this, failure] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(10), [this] { return m_finished; }))
                  qFatal("%s", failure);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

/// Waits, without running this thread's event loop, until `port` counts `calls` pending calls;
/// false after ten seconds.
bool waitForPendingCalls(const qtwindow::MainWindowPort& port, int calls) {
    QElapsedTimer waited;
    waited.start();
    while (port.waitingCalls() != calls) {
        if (waited.elapsed() > 10000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class MainWindowPortTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_window = new apptest::TestWindow; }
    void cleanup() { delete m_window; }

    void appendOnEmptyListAnswersZero();
    void longCellReadBackWhole();
    void outOfRangeIndicesChangeNothing();
    void deleteAllRows();
    void deletedRowsAreFreedAfterTheStep();
    void statusParts();
    void stepTextsShowAtTheStatusBarsPace();
    void boxTextsCross_data();
    void boxTextsCross();
    void lineBreakConversion();
    void startButtonEnabling();
    void listChangesAnnouncedOncePerStep();
    void changesOutsideAStepAnnouncedAtOnce();
    void workerCallsAreCarriedOutOnTheWindowThread();
    void closingReleasesAWorkerBlockedInACall();
    void closingDuringACollectionRunExits();
    void destroyingTheWindowReleasesAPendingCall();
    void workerReadsBoxesWithoutWaitingForTheWindow();
    void postedStepsRunInOrderWithALimitOnTheWay();
    void closingDropsQueuedStepsAndReleasesAWaitingWorker();

private:
    qtwindow::MainWindow& window() { return m_window->window; }
    results::WindowPort& port() { return m_window->window.port(); }
    qtwindow::MainWindowPort& windowPort() { return static_cast<qtwindow::MainWindowPort&>(port()); }
    QTableView* view() { return window().findChild<QTableView*>(qs("超级列表框_高佣采集宝贝")); }

    apptest::TestWindow* m_window = nullptr;
};

void MainWindowPortTest::appendOnEmptyListAnswersZero() {
    int index = -1;
    int count = -1;
    std::string cells[3];
    QVERIFY(port().withList([&](ResultsList& list) {
        index = list.appendRow();
        count = list.rowCount();
        cells[0] = list.cellText(0, 0);
        cells[1] = list.cellText(0, 5);
        cells[2] = list.cellText(0, 9);
    }));
    QCOMPARE(index, 0);
    QCOMPARE(count, 1);
    for (const std::string& cell : cells)
        QCOMPARE(cell, std::string());
    QCOMPARE(view()->model()->rowCount(), 1);
}

void MainWindowPortTest::longCellReadBackWhole() {
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += gbk("链"); // 600 bytes of GBK
    QCOMPARE(longText.size(), std::size_t(600));
    std::string readBack;
    port().withList([&](ResultsList& list) {
        list.setCellText(list.appendRow(), 9, longText);
        readBack = list.cellText(0, 9);
    });
    QCOMPARE(readBack, longText);
    QCOMPARE(view()->model()->index(0, 9).data().toString(), QString(300, QChar(0x94FE)));
}

void MainWindowPortTest::outOfRangeIndicesChangeNothing() {
    std::vector<std::string> reads;
    int count = 0;
    port().withList([&](ResultsList& list) {
        list.setCellText(list.appendRow(), 1, "kept");
        for (auto [row, column] : {std::pair{-1, 1}, {1, 1}, {0, -1}, {0, 10}, {5, 20}})
            list.setCellText(row, column, "changed");
        for (auto [row, column] : {std::pair{-1, 1}, {1, 1}, {0, -1}, {0, 10}, {0, 1}})
            reads.push_back(list.cellText(row, column));
        count = list.rowCount();
    });
    QCOMPARE(count, 1);
    QCOMPARE(reads, (std::vector<std::string>{"", "", "", "", "kept"}));
}

void MainWindowPortTest::deleteAllRows() {
    QSignalSpy resets(view()->model(), &QAbstractItemModel::modelReset);
    int count = -1;
    port().withList([&](ResultsList& list) {
        list.deleteAllRows();
        count = list.rowCount();
    });
    QCOMPARE(count, 0);
    QCOMPARE(resets.count(), 0); // nothing to tell the view

    port().withList([](ResultsList& list) {
        for (int i = 0; i < 3; ++i)
            list.setCellText(list.appendRow(), 0, std::to_string(i + 1));
    });
    port().withList([&](ResultsList& list) {
        list.deleteAllRows();
        count = list.rowCount();
    });
    QCOMPARE(count, 0);
    QCOMPARE(view()->model()->rowCount(), 0);
    QCOMPARE(resets.count(), 1);
}

void MainWindowPortTest::deletedRowsAreFreedAfterTheStep() {
    const int rows = static_cast<int>(qtwindow::ResultsTable::kRowsFreedAtOnce) * 2 + 5;
    // Copies of the first and last row: the list's own copies are let go of when the count
    // falls back to one.
    results::PackedRow first, last;
    port().withList([&](ResultsList& list) {
        for (int row = 0; row < rows; ++row)
            list.appendFilledRow(results::Row{"", "title " + std::to_string(row)});
        first = list.packedRow(0);
        last = list.packedRow(rows - 1);
    });
    port().withList([&](ResultsList& list) {
        list.deleteAllRows();
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(list.cellText(0, 1), std::string());
    });
    QCOMPARE(view()->model()->rowCount(), 0);
    // The rows are let go of a slice per turn of the event loop, all of them in the end.
    QVERIFY(first.useCount() > 1);
    QTRY_VERIFY(first.useCount() == 1 && last.useCount() == 1);
    QCOMPARE(first.cell(1), std::string_view("title 0"));
}

void MainWindowPortTest::statusParts() {
    const std::string texts[] = {gbk("正在采集"), gbk("共采集到：3件宝贝"), gbk("版本 2")};
    for (int part = 0; part < 3; ++part)
        port().setStatusText(part, texts[part]);
    for (int part : {3, -1, 100})
        port().setStatusText(part, "ignored");
    for (int part = 0; part < 3; ++part)
        QCOMPARE(window().statusText(part), qtwindow::fromCoreText(texts[part]));
    QCOMPARE(window().statusText(3), QString());
}

void MainWindowPortTest::stepTextsShowAtTheStatusBarsPace() {
    window().show();
    auto* field = window().findChild<QLabel*>(qs("statusPart1"));
    QVERIFY(field);
    QTest::qWait(qtwindow::StatusBar::kSoonMs + 20);
    // Three texts of a run's step in quick succession: the first shows at once, the last one
    // within kSoonMs, and the status text is always the last one set.
    runOnWorker([&] {
        port().postListStep([&](ResultsList&) {
            for (const char* text : {"共采集到：1件宝贝", "共采集到：2件宝贝", "共采集到：3件宝贝"})
                port().setStatusText(1, gbk(text));
        });
        port().withList([](ResultsList&) {});
    });
    QCOMPARE(window().statusText(1), qs("共采集到：3件宝贝"));
    QCOMPARE(field->text(), qs("共采集到：1件宝贝"));
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), qs("共采集到：3件宝贝"), qtwindow::StatusBar::kSoonMs * 3);

    // A text set outside a step shows at once, and brings a waiting one along.
    runOnWorker([&] {
        port().postListStep([&](ResultsList&) { port().setStatusText(1, gbk("共采集到：4件宝贝")); });
        port().postListStep([&](ResultsList&) { port().setStatusText(1, gbk("共采集到：5件宝贝")); });
        port().setStatusText(0, gbk("全部关键词采集完成！"));
    });
    QCOMPARE(window().findChild<QLabel*>(qs("statusPart0"))->text(), qs("全部关键词采集完成！"));
    QCOMPARE(field->text(), qs("共采集到：5件宝贝"));
}

void MainWindowPortTest::boxTextsCross_data() {
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("core"); // GBK as the core writes it
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("readBack");
    const QByteArray crlf = QByteArray::fromStdString(gbk("男装\r\n女装\r\n"));
    QTest::newRow("CR LF becomes a line break and back")
        << Box::SearchKeywords << qs("编辑框_高佣关键词") << crlf << qs("男装\n女装\n") << crlf;
    QTest::newRow("lone CR is a line break to the box")
        << Box::SearchKeywords << qs("编辑框_高佣关键词") << QByteArray("a\rb") << qs("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("keyword list") << Box::FilterKeywords << qs("编辑框_高佣过滤关键词")
                                  << QByteArray::fromStdString(gbk("连衣裙|a||b|")) << qs("连衣裙|a||b|")
                                  << QByteArray::fromStdString(gbk("连衣裙|a||b|"));
    QTest::newRow("empty multi-line") << Box::FilterKeywords << qs("编辑框_高佣过滤关键词") << QByteArray() << QString()
                                      << QByteArray();
    QTest::newRow("rate low") << Box::RateLow << qs("编辑框_佣金比例低") << QByteArray("35") << qs("35")
                              << QByteArray("35");
    QTest::newRow("rate high") << Box::RateHigh << qs("编辑框_佣金比例高") << QByteArray("90") << qs("90")
                               << QByteArray("90");
    QTest::newRow("monthly sales") << Box::MonthlySales << qs("编辑框_月销量") << QByteArray("8") << qs("8")
                                   << QByteArray("8");
    QTest::newRow("pages") << Box::PagesPerKeyword << qs("编辑框_高佣页数") << QByteArray("3") << qs("3")
                           << QByteArray("3");
    QTest::newRow("days left") << Box::DaysLeft << qs("编辑框_高佣金过滤5") << QByteArray("2") << qs("2")
                               << QByteArray("2");
    QTest::newRow("price low") << Box::PriceLow << qs("编辑框_高佣价格小") << QByteArray("1") << qs("1")
                               << QByteArray("1");
    QTest::newRow("price high") << Box::PriceHigh << qs("编辑框_高佣价格大") << QByteArray("12.5") << qs("12.5")
                                << QByteArray("12.5");
    QTest::newRow("full-width digits") << Box::CommissionLow << qs("编辑框_高佣金过滤1")
                                       << QByteArray::fromStdString(gbk("１２")) << qs("１２")
                                       << QByteArray::fromStdString(gbk("１２"));
    QTest::newRow("commission high") << Box::CommissionHigh << qs("编辑框_高佣金过滤2") << QByteArray("9") << qs("9")
                                     << QByteArray("9");
    QTest::newRow("expenditure low") << Box::ExpenditureLow << qs("编辑框_高佣金过滤3") << QByteArray("4") << qs("4")
                                     << QByteArray("4");
    QTest::newRow("expenditure high") << Box::ExpenditureHigh << qs("编辑框_高佣金过滤4") << QByteArray("6") << qs("6")
                                      << QByteArray("6");
}

void MainWindowPortTest::boxTextsCross() {
    QFETCH(Box, box);
    QFETCH(QString, control);
    QFETCH(QByteArray, core);
    QFETCH(QString, shown);
    QFETCH(QByteArray, readBack);
    port().setBoxText(box, core.toStdString());
    QWidget* widget = window().findChild<QWidget*>(control);
    QVERIFY(widget);
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        QCOMPARE(line->text(), shown);
    else
        QCOMPARE(qobject_cast<QPlainTextEdit*>(widget)->toPlainText(), shown);
    QCOMPARE(QByteArray::fromStdString(port().boxText(box)), readBack);
}

void MainWindowPortTest::lineBreakConversion() {
    const struct {
        QString shown;
        std::string core;
    } cases[] = {
        {qs("a\nb"), "a\r\nb"},   {qs("a\rb"), "a\rb"}, // a lone CR is left alone both ways
        {qs("\n\n"), "\r\n\r\n"}, {qs("a\r\nb"), "a\r\r\nb"}, {qs("男装\n"), gbk("男装\r\n")}, {QString(), ""},
    };
    for (const auto& c : cases)
        QCOMPARE(qtwindow::toCoreText(c.shown), c.core);
    QCOMPARE(qtwindow::fromCoreText("a\r\nb\rc\n"), qs("a\nb\rc\n"));
    QCOMPARE(qtwindow::fromCoreText(gbk("男装\r\n女装")), qs("男装\n女装"));
    // A character GBK cannot hold reaches the core as "?".
    QCOMPARE(qtwindow::toCoreText(QString(QChar(0xAC00))), std::string("?"));
}

void MainWindowPortTest::startButtonEnabling() {
    auto* start = window().findChild<QPushButton*>(qs("按钮_高佣开始采集"));
    port().setStartButtonEnabled(false);
    QVERIFY(!start->isEnabled());
    port().setStartButtonEnabled(true);
    QVERIFY(start->isEnabled());
}

void MainWindowPortTest::listChangesAnnouncedOncePerStep() {
    QAbstractItemModel* model = view()->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    port().withList([](ResultsList& list) {
        for (int i = 0; i < 1000; ++i) {
            const int row = list.appendRow();
            list.setCellText(row, 0, std::to_string(row + 1));
        }
    });
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 999);
    QCOMPARE(changed.count(), 0); // new rows are shown whole
    QCOMPARE(model->rowCount(), 1000);
    QCOMPARE(model->index(999, 0).data().toString(), qs("1000"));

    // Changing known rows: one announcement for the range.
    port().withList([](ResultsList& list) {
        list.setCellText(10, 1, "x");
        list.setCellText(20, 1, "y");
    });
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 10);
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 20);
    QCOMPARE(model->index(20, 1).data().toString(), qs("y"));

    // A rebuild (delete all, then append) is one reset.
    inserted.clear();
    port().withList([](ResultsList& list) {
        list.deleteAllRows();
        for (int i = 0; i < 5; ++i)
            list.appendFilledRow(results::Row{std::to_string(i + 1), "t"});
    });
    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->index(4, 0).data().toString(), qs("5"));
}

void MainWindowPortTest::changesOutsideAStepAnnouncedAtOnce() {
    qtwindow::ResultsTable& model = window().resultsTable();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.appendRow();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(QModelIndex()), 1);
    model.setCellText(0, 2, "7");
    QCOMPARE(model.index(0, 2).data().toString(), qs("7"));
}

void MainWindowPortTest::workerCallsAreCarriedOutOnTheWindowThread() {
    QThread* windowThread = QThread::currentThread();
    QThread* listThread = nullptr;
    int appended = -1;
    int counted = -1;
    std::string search;
    int selection = -1;
    runOnWorker([&] {
        port().withList([&](ResultsList& list) {
            listThread = QThread::currentThread();
            appended = list.appendRow();
        });
        // The next call sees the row at once.
        port().withList([&](ResultsList& list) { counted = list.rowCount(); });
        port().setStatusText(1, gbk("共采集到：1件宝贝"));
        port().setBoxText(Box::RateLow, "60");
        search = port().boxText(Box::SearchKeywords);
        selection = port().shopTypeSelection();
        port().setStartButtonEnabled(false);
    });
    QCOMPARE(listThread, windowThread);
    QCOMPARE(appended, 0);
    QCOMPARE(counted, 1);
    QCOMPARE(window().statusText(1), qs("共采集到：1件宝贝"));
    QCOMPARE(port().boxText(Box::RateLow), std::string("60"));
    QCOMPARE(search, gbk("男装"));
    QCOMPARE(selection, 0);
    QVERIFY(!window().findChild<QPushButton*>(qs("按钮_高佣开始采集"))->isEnabled());
    QCOMPARE(view()->model()->rowCount(), 1);
}

void MainWindowPortTest::closingReleasesAWorkerBlockedInACall() {
    window().show();
    bool listAnswer = true;
    bool workRan = false;
    std::string boxAnswer = "unset";
    std::thread worker([&] {
        // This thread is not running its event loop: the call stays pending until the close.
        listAnswer = port().withList([&](ResultsList&) { workRan = true; });
        boxAnswer = port().boxText(Box::SearchKeywords);
    });
    const bool pending = waitForPendingCalls(windowPort(), 1);
    QVERIFY(!port().stopRequested());
    {
        Watchdog watchdog("closing the window did not release the worker's pending call");
        window().close(); // would hang here if the worker's call held the window thread up
        worker.join();
    }
    QVERIFY2(pending, "the worker's call never became pending");
    QVERIFY(port().stopRequested());
    QCOMPARE(windowPort().waitingCalls(), 0);
    QVERIFY(!listAnswer);
    QVERIFY(!workRan);
    QCOMPARE(boxAnswer, std::string());
    // Calls after the close, from any thread, return at once without running.
    QVERIFY(!port().withList([&](ResultsList&) { workRan = true; }));
    QVERIFY(!workRan);
    std::filesystem::path chosen;
    QVERIFY(!port().runSaveDialog(m_window->dir.path(), chosen));
    // The pending call is dropped when the event loop gets to it.
    QCoreApplication::processEvents();
    QVERIFY(!workRan);
}

void MainWindowPortTest::closingDuringACollectionRunExits() {
    window().startUp();
    QTest::mouseClick(window().findChild<QPushButton*>(qs("按钮_高佣开始采集")), Qt::LeftButton);
    // The worker is now running and about to call the window, which is not processing
    // events; closing stops it and joins it.
    window().close();
    QVERIFY(port().stopRequested());
    QVERIFY(std::filesystem::exists(m_window->dir.path() / std::filesystem::path(u8"高佣搜索关键词.txt")));
}

void MainWindowPortTest::destroyingTheWindowReleasesAPendingCall() {
    bool answer = true;
    bool workRan = false;
    std::weak_ptr<int> job; // alive as long as the pending call's job is
    std::thread worker([&] {
        auto token = std::make_shared<int>(0);
        job = token;
        answer = port().withList([&workRan, token](ResultsList&) { workRan = true; });
    });
    if (!waitForPendingCalls(windowPort(), 1)) {
        windowPort().beginShutdown();
        worker.join();
        QFAIL("the worker's call never became pending");
    }
    QVERIFY(!job.expired());
    {
        Watchdog watchdog("destroying the window did not release the worker's pending call");
        delete m_window; // the worker is still blocked in its call
        m_window = nullptr;
        worker.join();
    }
    QVERIFY(!answer);
    // The job went with the window instead of waiting in the event queue, where it would run
    // on a destroyed window.
    QVERIFY(job.expired());
    QCoreApplication::processEvents();
    QVERIFY(!workRan);
    m_window = new apptest::TestWindow;
}

void MainWindowPortTest::workerReadsBoxesWithoutWaitingForTheWindow() {
    auto* rateLow = window().findChild<QLineEdit*>(qs("编辑框_佣金比例低"));
    auto* keywords = window().findChild<QPlainTextEdit*>(qs("编辑框_高佣关键词"));
    auto* shopType = window().findChild<QComboBox*>(qs("组合框1"));
    // Changed as the user changes them, right before the worker reads them.
    rateLow->setText(qs("12"));
    keywords->setPlainText(qs("男装\n童装"));
    shopType->setCurrentIndex(2);
    std::string rate = "unset";
    std::string search = "unset";
    int selection = -1;
    std::atomic<bool> done{false};
    // This thread does not run its event loop meanwhile: reads that needed it would hang.
    std::thread worker([&] {
        rate = port().boxText(Box::RateLow);
        search = port().boxText(Box::SearchKeywords);
        selection = port().shopTypeSelection();
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done)
        static_cast<qtwindow::MainWindowPort&>(port()).beginShutdown(); // releases a blocked read
    worker.join();
    QVERIFY2(done, "a worker's read waited for the window's thread");
    QCOMPARE(rate, std::string("12"));
    QCOMPARE(search, gbk("男装\r\n童装"));
    QCOMPARE(selection, 2);
}

void MainWindowPortTest::postedStepsRunInOrderWithALimitOnTheWay() {
    QCOMPARE(qtwindow::MainWindowPort::kMaxStepsInFlight, 1);
    std::vector<int> ran;
    std::atomic<int> posted{0};
    std::atomic<bool> allPosted{false};
    std::thread worker([&] {
        for (int step = 0; step < 3; ++step) {
            port().postListStep([&ran, step](ResultsList& list) {
                ran.push_back(step);
                list.appendFilledRow(results::Row{std::to_string(list.rowCount() + 1)});
            });
            ++posted;
        }
        // A call that waits is carried out after every step posted before it.
        port().setStatusText(1, "after the steps");
        allPosted = true;
    });
    // The first step returns at once; the second waits for room, as the window's thread has
    // not run the first one yet.
    QElapsedTimer waited;
    waited.start();
    // Without handling events here: the second step waits in the port, counted there.
    while (windowPort().waitingCalls() < 1 && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QCOMPARE(windowPort().waitingCalls(), 1);
    QCOMPARE(posted.load(), 1);
    QVERIFY(ran.empty());
    QTRY_VERIFY_WITH_TIMEOUT(allPosted.load(), 10000);
    worker.join();
    QCOMPARE(ran, (std::vector<int>{0, 1, 2}));
    QCOMPARE(window().statusText(1), qs("after the steps"));
    QCOMPARE(window().resultsTable().rowCount(), 3);
    // The view learns of rows appended by posted steps within a short pause.
    QTRY_COMPARE_WITH_TIMEOUT(view()->model()->rowCount(), 3, 5000);
    QCOMPARE(view()->model()->index(2, 0).data().toString(), qs("3"));
}

void MainWindowPortTest::closingDropsQueuedStepsAndReleasesAWaitingWorker() {
    std::atomic<bool> stepRan{false};
    std::atomic<int> answers{0};
    bool secondAnswer = true;
    std::thread worker([&] {
        port().postListStep([&](ResultsList&) { stepRan = true; });
        ++answers;
        // No room: this waits until the close releases it, and the step is dropped.
        secondAnswer = port().postListStep([&](ResultsList&) { stepRan = true; });
        ++answers;
    });
    // The second call waits for room: closing now tests the release, not a race with it.
    const bool pending = waitForPendingCalls(windowPort(), 1);
    {
        Watchdog watchdog("closing the window did not release the worker waiting for room");
        window().close();
        worker.join();
    }
    QVERIFY2(pending, "the worker's second step never waited for room");
    QCOMPARE(answers.load(), 2);
    QVERIFY(!secondAnswer);
    QCoreApplication::processEvents();
    QVERIFY(!stepRan);
    QCOMPARE(window().resultsTable().rowCount(), 0);
}

QTEST_MAIN(MainWindowPortTest)
#include "MainWindowPortTest.moc"

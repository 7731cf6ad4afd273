// What the window says when pages of a run failed: the run ends with the status texts it always
// had, and a notice beside the window counts the failed pages by cause in Chinese, as
// kestrava-collect's summary does, with the first reason of each cause, warning of login pages. Against a real loopback
// platform that answers some keywords with a login page or with 503.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <httplib.h>

#include "WindowFixture.h"
#include "window-qt/ResultsTable.h"
#include "window-qt/RunFailureNotice.h"
#include "os/WholeFile.h"
#include "support/Gate.h"
#include "support/RecordingServer.h"
#include "support/ResultPage.h"

using apptest::qs;

namespace {

constexpr int kItemsPerPage = 5;
constexpr int kPagesPerKeyword = 2;

// A platform keyed by the search keyword: 登录… answers a login page, 忙… 503, 等… waits at
// the gate and then answers a login page; every other keyword gets result pages whose items
// are never seen twice.
class KeywordPlatform {
public:
    KeywordPlatform()
        : m_server(
              [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); }) {}

    std::string baseUrl() const { return m_server.baseUrl(); }
    int requestCount() const { return static_cast<int>(m_server.requests().size()); }
    testsupport::Gate& gate() { return m_gate; }
    bool held() const { return m_held; }

private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        const std::string keyword = request.get_param_value("q");
        const auto startsWith = [&](const char* prefix) { return keyword.rfind(prefix, 0) == 0; };
        if (startsWith("等")) {
            m_held = true;
            m_gate.wait();
        }
        if (startsWith("登录") || startsWith("等")) {
            response.set_content("<html><body><form action=\"/login\">请登录</form></body></html>", "text/html");
        } else if (startsWith("忙")) {
            response.status = 503;
            response.set_content("busy", "text/plain");
        } else {
            response.set_content(testsupport::resultPage(kItemsPerPage, kPagesPerKeyword, 1000 * ++m_served),
                                 "application/json");
        }
    }

    std::atomic<int> m_served{0};
    std::atomic<bool> m_held{false};
    testsupport::Gate m_gate;
    testsupport::RecordingServer m_server;
};

// A window over a program directory whose settings file gives the pace `retries` retries a
// millisecond apart.
std::unique_ptr<apptest::TestWindow> windowFor(const KeywordPlatform& platform, int retries) {
    auto t = std::make_unique<apptest::TestWindow>("http://127.0.0.1:9", platform.baseUrl());
    std::filesystem::create_directory(t->dir.path() / "data");
    os::writeWholeFile(t->dir.path() / "data" / "settings.toml",
                       "[pace]\nretries = " + std::to_string(retries) + "\nretry_wait_ms = 1\n");
    t->window.startUp();
    return t;
}

QPushButton* startButton(qtwindow::MainWindow& window) {
    return window.findChild<QPushButton*>(qs("按钮_高佣开始采集"));
}

void startRun(qtwindow::MainWindow& window, const QString& keywords) {
    window.findChild<QPlainTextEdit*>(qs("编辑框_高佣关键词"))->setPlainText(keywords);
    QTest::mouseClick(startButton(window), Qt::LeftButton);
}

// Collects `keywords` to the end of the run; the run's end has reached the window's notice
// then, because it is posted before the step that enables the button.
void collect(qtwindow::MainWindow& window, const QString& keywords) {
    startRun(window, keywords);
    QTRY_VERIFY_WITH_TIMEOUT(!window.collectionRunning() && startButton(window)->isEnabled(), 30000);
}

bool noticeShown(qtwindow::MainWindow& window) {
    QMessageBox* notice = window.runFailures().notice();
    return notice != nullptr && notice->isVisible();
}

} // namespace

class RunFailureWindowTest : public QObject {
    Q_OBJECT

private slots:
    void failedPagesAreCountedBesideTheStatusTexts_data();
    void failedPagesAreCountedBesideTheStatusTexts();
    void aNewRunPutsTheLastNoticeAway();
    void aRunEndedByClosingTheWindowLeavesNoNotice();
};

void RunFailureWindowTest::failedPagesAreCountedBesideTheStatusTexts_data() {
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("notice"); // empty: none shown

    const QString loginWarning = qs("警告：%1 个回答不是结果页，平台可能要求登录或验证码。");
    // The first reason of each cause: the login page's first bytes, the status and its phrase.
    const QString loginReason =
        qs("不是结果页：answer begins: <html><body><form action=\"/login\">请登录</form></body></h...");
    const QString busyReason = qs("HTTP 状态：503 Service Unavailable");
    QTest::newRow("every page a login page") << qs("登录一\n登录二") << 0 << 0 << 2
                                             << qs("失败的页面：2（无法连接 0，超时 0，HTTP 状态 0，不是结果页 2）\n") +
                                                    loginReason + qs("\n") + loginWarning.arg(2);
    // Page 1 is asked for once and twice more; a failed page 1 reports no further pages.
    QTest::newRow("503 after its retries")
        << qs("忙") << 2 << 0 << 3
        << qs("失败的页面：1（无法连接 0，超时 0，HTTP 状态 1 [503 x1]，不是结果页 0）\n") + busyReason;
    QTest::newRow("good and failed pages mixed")
        << qs("男装\n登录\n忙\n女装") << 1 << 4 * kItemsPerPage << 2 + 1 + 2 + 2
        << qs("失败的页面：2（无法连接 0，超时 0，HTTP 状态 1 [503 x1]，不是结果页 1）\n") + busyReason + qs("\n") +
               loginReason + qs("\n") + loginWarning.arg(1);
    QTest::newRow("no failure") << qs("男装\n女装") << 1 << 4 * kItemsPerPage << 4 << QString();
}

void RunFailureWindowTest::failedPagesAreCountedBesideTheStatusTexts() {
    QFETCH(QString, keywords);
    QFETCH(int, retries);
    QFETCH(int, rows);
    QFETCH(int, requests);
    QFETCH(QString, notice);

    KeywordPlatform platform;
    const auto t = windowFor(platform, retries);
    collect(t->window, keywords);

    QCOMPARE(t->window.resultsTable().rowCount(), rows);
    QCOMPARE(platform.requestCount(), requests);
    // The status bar says what it always said at the end of a run.
    QCOMPARE(t->window.statusText(0), qs("全部关键词采集完成！"));
    QCOMPARE(t->window.statusText(1), qs("共采集到：%1件宝贝").arg(rows));
    QCOMPARE(t->window.statusText(2), qs("当前版本"));
    if (notice.isEmpty()) {
        QVERIFY(!noticeShown(t->window));
        return;
    }
    QVERIFY(noticeShown(t->window));
    QCOMPARE(t->window.runFailures().notice()->text(), notice);
    QCOMPARE(t->window.runFailures().notice()->button(QMessageBox::Ok)->text(), qs("确定"));
    // Beside the window, not in its way.
    QCOMPARE(t->window.runFailures().notice()->windowModality(), Qt::NonModal);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Placed as the layout says: centred over the window, with a warning icon and a Chinese 确定.
    QMessageBox* shown = t->window.runFailures().notice();
    QCOMPARE(shown->icon(), QMessageBox::Warning);
    QCOMPARE(shown->button(QMessageBox::Ok)->text(), qs("确定"));
    const QRect window = t->window.frameGeometry();
    const QRect work = t->window.screen()->availableGeometry();
    const windowcore::Rect expected = windowcore::centredOver(
        {window.x(), window.y(), window.width(), window.height()}, shown->frameGeometry().width(),
        shown->frameGeometry().height(), {work.x(), work.y(), work.width(), work.height()});
    QCOMPARE(shown->frameGeometry().topLeft(), QPoint(expected.left, expected.top));
}

void RunFailureWindowTest::aNewRunPutsTheLastNoticeAway() {
    KeywordPlatform platform;
    const auto t = windowFor(platform, 0);
    collect(t->window, qs("登录"));
    QVERIFY(noticeShown(t->window));

    // A run that fails elsewhere tells its own counts, not the last run's added to them.
    collect(t->window, qs("男装\n忙"));
    QVERIFY(noticeShown(t->window));
    QCOMPARE(t->window.runFailures().notice()->text(), qs("失败的页面：1（无法连接 0，超时 0，HTTP 状态 1 [503 "
                                                          "x1]，不是结果页 0）\nHTTP 状态：503 Service Unavailable"));

    collect(t->window, qs("男装"));
    QVERIFY(!noticeShown(t->window));
}

void RunFailureWindowTest::aRunEndedByClosingTheWindowLeavesNoNotice() {
    KeywordPlatform platform;
    const auto t = windowFor(platform, 0);
    // The first keyword's page fails; the window closes while the second one's is held.
    startRun(t->window, qs("登录\n等"));
    QTRY_VERIFY_WITH_TIMEOUT(platform.held(), 20000);
    t->window.close();
    platform.gate().open();
    QVERIFY(!t->window.collectionRunning());
    QCoreApplication::processEvents();
    QVERIFY(!noticeShown(t->window));
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
}

QTEST_MAIN(RunFailureWindowTest)
#include "RunFailureWindowTest.moc"
#include "window-core/WindowLayout.h"

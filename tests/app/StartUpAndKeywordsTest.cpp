// The window's start-up sequence with and without a filter keyword file, and the filter
// keyword buttons driven through real clicks against a loopback keyword server.
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>

#include <httplib.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "WindowFixture.h"
#include "app/CoreText.h"
#include "platform/WholeFile.h"
#include "support/RecordingServer.h"

using apptest::gbk;
using apptest::qs;
using results::Box;

namespace {

std::filesystem::path keywordFile(const std::filesystem::path& dir) {
    return dir / "data" / "filtration.ini";
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // The folder data/ is created here and not by the fixture, because startUp checks that it is
    // absent when no file was written. The stream is a temporary, so the bytes are flushed and the
    // file closed before the window reads it.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

/// A gate that a server handler waits at until the test opens it (or a generous limit passes,
/// so that a broken build fails instead of hanging).
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        // Notified after the lock is released, so the woken handler does not run straight into a
        // mutex that is still held.
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        // The predicate makes the wait return at once if the gate was opened earlier, and ignores
        // spurious wake-ups. After 20 seconds the handler goes on although the gate is still shut.
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_open; });
    }
    bool isOpen() {
        std::lock_guard lock(m_mutex);
        return m_open;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

const std::string kOldList = "old|list";

/// Answers and closes the connection, so that stopping the server does not wait out the
/// keep-alive of a connection the client keeps for reuse.
void answer(httplib::Response& response, const std::string& body, int status = 200) {
    response.status = status;
    response.set_header("Connection", "close");
    response.set_content(body, "text/plain");
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named like another with "_data" added
// supplies the rows that the other reads with QFETCH. Each test builds its own window with its own
// folder, so no keyword file is carried from one to the next.
class StartUpAndKeywordsTest : public QObject {
    Q_OBJECT

private slots:
    void startUp_data();
    void startUp();
    void startUpCentresTheWindow();
    void fetch_data();
    void fetch();
    void fetchFailure_data();
    void fetchFailure();
    void fetchKeepsTheWindowRunningWithItsButtonDisabled();
    void closingDuringAFetchAbortsIt();
    void keywordFilterButtonWithAnEmptyBoxDoesNothing();

private:
    // The lookup goes by object name and gives null when no such button exists, so renaming a
    // widget in the window means changing these tests too.
    QPushButton* button(apptest::TestWindow& t, const char* name) { return t.window.findChild<QPushButton*>(qs(name)); }
    QPlainTextEdit* keywordBox(apptest::TestWindow& t) {
        return t.window.findChild<QPlainTextEdit*>(qs("编辑框_高佣过滤关键词"));
    }
};

void StartUpAndKeywordsTest::startUp_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no file") << false << QByteArray() << QString();
    QTest::newRow("empty file") << true << QByteArray() << QString();
    QTest::newRow("keywords") << true << QByteArray::fromStdString(gbk("连衣裙|a|b|")) << qs("连衣裙|a|b|");
    QTest::newRow("line breaks") << true << QByteArray("a|b\r\nc") << qs("a|b\nc");
    // The explicit length keeps the bytes after the NUL; without it the array would end there by
    // itself and the case would test nothing. Of the six bytes the window shows the three before
    // the NUL.
    QTest::newRow("cut at NUL") << true << QByteArray("a|b\0|c", 6) << qs("a|b");
}

void StartUpAndKeywordsTest::startUp() {
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    apptest::TestWindow t;
    if (fileExists)
        writeFile(keywordFile(t.dir.path()), file.toStdString());
    // The text before the start proves that startUp replaces it, also in the "no file" and "empty
    // file" rows, where the box must end up empty.
    QCOMPARE(keywordBox(t)->toPlainText(), qs("【重要】请点击下方【在线获取】按钮！"));

    t.window.startUp();

    QVERIFY(t.window.isVisible());
    QCOMPARE(keywordBox(t)->toPlainText(), shown);
    QCOMPARE(t.window.statusText(0), qs("程序初始化完成"));
    QCOMPARE(t.window.statusText(1), qs("界面初始化完成，请放心使用！"));
    QCOMPARE(t.window.statusText(2), qs("当前版本"));
    // The load only reads: no folder or file appears.
    QCOMPARE(std::filesystem::exists(t.dir.path() / "data"), fileExists);
    // Everything else keeps its initial content.
    QCOMPARE(t.window.port().boxText(Box::SearchKeywords), gbk("男装"));
    QCOMPARE(t.window.port().boxText(Box::PriceHigh), std::string("999"));
}

void StartUpAndKeywordsTest::startUpCentresTheWindow() {
    apptest::TestWindow t;
    t.window.startUp();
    // The available geometry leaves out areas such as a task bar. The distance is the sum of the
    // horizontal and vertical offsets, and the 2 pixels leave room for rounding when odd sizes are
    // halved.
    const QPoint screenCentre = t.window.screen()->availableGeometry().center();
    const QPoint windowCentre = t.window.frameGeometry().center();
    QVERIFY2((screenCentre - windowCentre).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                                                                  .arg(screenCentre.x())
                                                                                  .arg(screenCentre.y())
                                                                                  .arg(windowCentre.x())
                                                                                  .arg(windowCentre.y())));
}

void StartUpAndKeywordsTest::fetch_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("countText");
    QTest::newRow("three keywords") << QByteArray::fromStdString(gbk("连衣裙|衬衫|裤子"))
                                    << QByteArray::fromStdString(gbk("连衣裙|衬衫|裤子"))
                                    << qs("共获取到：3个过滤关键词！");
    // A separator at the end starts no further keyword: "a|b|" counts as 2, yet the file keeps all
    // four bytes.
    QTest::newRow("trailing separator") << QByteArray("a|b|") << QByteArray("a|b|") << qs("共获取到：2个过滤关键词！");
    // The eight bytes are cut at the NUL before they are stored and counted, so "a|b" gives 2
    // keywords and not 4.
    QTest::newRow("NUL in body") << QByteArray("a|b\0|c|d", 8) << QByteArray("a|b") << qs("共获取到：2个过滤关键词！");
    QTest::newRow("empty body") << QByteArray() << QByteArray() << qs("共获取到：0个过滤关键词！");
    // Only "|" separates keywords here: "a\nb" and "c\n" make 2, and the line feeds reach the file
    // unchanged.
    QTest::newRow("bare line feeds kept in the file")
        << QByteArray("a\nb|c\n") << QByteArray("a\nb|c\n") << qs("共获取到：2个过滤关键词！");
}

void StartUpAndKeywordsTest::fetch() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, stored);
    QFETCH(QString, countText);
    // The handler refers to the local body from the server's thread. The server is declared before
    // the window, so it outlives the client that asks it.
    testsupport::RecordingServer server(
        [&](const httplib::Request&, httplib::Response& response) { answer(response, body.toStdString()); });
    apptest::TestWindow t(server.baseUrl());
    writeFile(keywordFile(t.dir.path()), kOldList);
    t.window.startUp();
    QCOMPARE(t.window.port().boxText(Box::FilterKeywords), kOldList);

    // The checks below follow without any waiting, so they depend on the click returning only
    // after the download has ended. The old list in the box and the file shows that both are
    // replaced.
    QTest::mouseClick(button(t, "按钮_高佣在线获取"), Qt::LeftButton);

    QCOMPARE(server.requests().size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(server.requests()[0].target), qs("/keywords/guolv.txt"));
    QCOMPARE(keywordBox(t)->toPlainText(), app::fromCoreText(stored.toStdString()));
    QCOMPARE(platform::readWholeFile(keywordFile(t.dir.path())), std::optional(stored.toStdString()));
    QCOMPARE(t.window.statusText(0), qs("获取过滤关键词完成！"));
    QCOMPARE(t.window.statusText(1), countText);
    QVERIFY(button(t, "按钮_高佣在线获取")->isEnabled());
}

void StartUpAndKeywordsTest::fetchFailure_data() {
    QTest::addColumn<int>("status"); // 0: nothing listens
    QTest::newRow("connection refused") << 0;
    QTest::newRow("server error 500") << 500;
    QTest::newRow("not found 404") << 404;
}

void StartUpAndKeywordsTest::fetchFailure() {
    QFETCH(int, status);
    std::string url;
    std::optional<testsupport::RecordingServer> server;
    if (status == 0) {
        // This server exists only to obtain an address. It is destroyed at the end of the block,
        // so the connection that the window then tries finds no listener on that port.
        testsupport::RecordingServer closed([](const httplib::Request&, httplib::Response&) {});
        url = closed.baseUrl();
    } else {
        // The optional lives outside the branch, which keeps the server running until the end of
        // the test.
        server.emplace([status](const httplib::Request&, httplib::Response& response) {
            answer(response, "<html>error</html>", status);
        });
        url = server->baseUrl();
    }
    apptest::TestWindow t(url);
    writeFile(keywordFile(t.dir.path()), kOldList);
    t.window.startUp();

    QTest::mouseClick(button(t, "按钮_高佣在线获取"), Qt::LeftButton);

    // Neither the box nor the file may take anything from a failed answer. In the 500 and 404 rows
    // the body is an HTML text that would otherwise be stored as one long keyword.
    QCOMPARE(t.window.port().boxText(Box::FilterKeywords), kOldList);
    QCOMPARE(platform::readWholeFile(keywordFile(t.dir.path())), std::optional(kOldList));
    QCOMPARE(t.window.statusText(0), qs("获取过滤关键词失败！"));
    QCOMPARE(t.window.statusText(1), qs("过滤关键词未更改"));
    QVERIFY(button(t, "按钮_高佣在线获取")->isEnabled());
}

void StartUpAndKeywordsTest::fetchKeepsTheWindowRunningWithItsButtonDisabled() {
    // The handler waits at the gate from the server's thread, so the gate is declared first and
    // destroyed last.
    Gate gate;
    testsupport::RecordingServer server([&](const httplib::Request&, httplib::Response& response) {
        gate.wait();
        answer(response, "a|b");
    });
    apptest::TestWindow t(server.baseUrl());
    t.window.startUp();
    // Empty until the timer has run. Compared with false below, it fails both when the button was
    // enabled and when the window handled no events during the download.
    std::optional<bool> enabledDuringFetch;
    QString statusDuringFetch;
    // Runs only if the window keeps handling events while the download is under way.
    QTimer::singleShot(0, &t.window, [&] {
        enabledDuringFetch = button(t, "按钮_高佣在线获取")->isEnabled();
        statusDuringFetch = t.window.statusText(0);
        // A second click meanwhile starts nothing.
        button(t, "按钮_高佣在线获取")->click();
        // Opened from inside the window's own event handling. If the click blocked the events, the
        // answer would come only when the gate's time limit passes.
        gate.open();
    });
    QTest::mouseClick(button(t, "按钮_高佣在线获取"), Qt::LeftButton);

    QCOMPARE(enabledDuringFetch, std::optional(false));
    QCOMPARE(statusDuringFetch, qs("正在获取过滤关键词，请稍候......"));
    // Still one request although the button was clicked twice.
    QCOMPARE(server.requests().size(), std::size_t(1));
    QCOMPARE(keywordBox(t)->toPlainText(), qs("a|b"));
    QVERIFY(button(t, "按钮_高佣在线获取")->isEnabled());
}

void StartUpAndKeywordsTest::closingDuringAFetchAbortsIt() {
    Gate gate;
    testsupport::RecordingServer server([&](const httplib::Request&, httplib::Response& response) {
        gate.wait();
        answer(response, "new|list");
    });
    {
        // The inner block destroys the window while the server's handler still waits, so the end
        // of the window is part of the test too.
        apptest::TestWindow t(server.baseUrl());
        writeFile(keywordFile(t.dir.path()), kOldList);
        t.window.startUp();
        // Runs during the click below, once the window handles events in the middle of the
        // download.
        QTimer::singleShot(0, &t.window, [&] { t.window.close(); });

        QTest::mouseClick(button(t, "按钮_高佣在线获取"), Qt::LeftButton);

        // The click came back while the server still held the answer: the download was aborted.
        QVERIFY(!gate.isOpen());
        // Closing must set the stop request, and neither the file nor the box may have taken the
        // new list.
        QVERIFY(t.window.port().stopRequested());
        QCOMPARE(platform::readWholeFile(keywordFile(t.dir.path())), std::optional(kOldList));
        QCOMPARE(keywordBox(t)->toPlainText(), qs("old|list"));
    }
    // Lets the waiting handler finish before the server is destroyed. With the gate left shut it
    // would hold on until the 20 seconds are over.
    gate.open();
}

void StartUpAndKeywordsTest::keywordFilterButtonWithAnEmptyBoxDoesNothing() {
    apptest::TestWindow t;
    writeFile(keywordFile(t.dir.path()), "a|b");
    t.window.startUp();
    // The title "a shirt" contains the keyword "a" of the stored list, so this row would be a hit
    // if the button filtered by the file and not by the box.
    t.window.port().withList([](results::ResultsList& list) { list.setCellText(list.appendRow(), 1, "a shirt"); });
    // With the list as loaded a click would remove the row; emptied by hand, the box filters nothing.
    keywordBox(t)->setPlainText(QString());
    // Gathers the texts of the edits, the three status parts, the chosen entry, the row count and
    // the state of each button. One comparison then notices a change in any of them and prints the
    // lists' difference.
    auto snapshot = [&] {
        QStringList state;
        for (QLineEdit* edit : t.window.findChildren<QLineEdit*>())
            state << edit->objectName() + QLatin1Char('=') + edit->text();
        for (QPlainTextEdit* edit : t.window.findChildren<QPlainTextEdit*>())
            state << edit->objectName() + QLatin1Char('=') + edit->toPlainText();
        for (int part = 0; part < 3; ++part)
            state << t.window.statusText(part);
        state << QString::number(t.window.findChild<QComboBox*>(qs("组合框1"))->currentIndex());
        int rows = 0;
        t.window.port().withList([&](results::ResultsList& list) { rows = list.rowCount(); });
        state << QString::number(rows);
        for (QPushButton* b : t.window.findChildren<QPushButton*>())
            state << b->objectName() + QString::number(b->isEnabled());
        return state;
    };
    const QStringList before = snapshot();
    QTest::mouseClick(button(t, "按钮_高佣关键词过滤"), Qt::LeftButton);
    // Delivers what the click may have queued, so that a late change is seen too.
    QCoreApplication::processEvents();
    QCOMPARE(snapshot(), before);
    QVERIFY(std::filesystem::is_empty(t.dir.path() / "data") == false);
    QCOMPARE(platform::readWholeFile(keywordFile(t.dir.path())), std::optional<std::string>("a|b"));
}

QTEST_MAIN(StartUpAndKeywordsTest)
#include "StartUpAndKeywordsTest.moc"

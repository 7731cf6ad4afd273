// The window's start-up sequence with and without a filter keyword file, and the filter
// keyword buttons driven through real clicks against a loopback keyword server.
#include <chrono>
#include <fstream>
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
#include "window-qt/CoreText.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "support/Gate.h"
#include "support/RecordingServer.h"

using apptest::gbk;
using apptest::qs;
using results::Box;

namespace {

// Path of the keyword file inside a test's own directory. Its parent is the data folder, so
// creating this path as a file or a folder also makes data/ exist, which several tests then check.
std::filesystem::path keywordFile(const std::filesystem::path& dir) {
    return dir / "data" / "filtration.ini";
}

// Creates the parent folders first, because an ofstream does not. Binary mode keeps line ends as
// given, and the temporary stream closes at the end of the statement, so the bytes are on disk
// before startUp() reads them.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

using testsupport::Gate;

// Plain ASCII, so the same characters serve as the file's bytes, as the port's box text and as the
// QString the box shows, with no GBK conversion between them.
const std::string kOldList = "old|list";

/// Answers and closes the connection, so that stopping the server does not wait out the
/// keep-alive of a connection the client keeps for reuse.
void answer(httplib::Response& response, const std::string& body, int status = 200) {
    response.status = status;
    response.set_header("Connection", "close");
    response.set_content(body, "text/plain");
}

} // namespace

// Each test builds its own TestWindow, and its own server where it fetches, so the tests share no
// state. The usual order is server, window, keyword file, startUp(), click: the file has to exist
// before startUp() reads it, and the server has to exist before its address is given to the
// window.
class StartUpAndKeywordsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs private slots as tests and pairs startUp_data() with startUp() by name, calling
    // the test once per row. Renaming one of a pair without the other leaves QFETCH without its
    // data.
    void startUp_data();
    void startUp();
    void startUpCentresTheWindow();
    void startUpProblems_data();
    void startUpProblems();
    void fetch_data();
    void fetch();
    void fetchFailure_data();
    void fetchFailure();
    void fetchedListThatCannotBeStored_data();
    void fetchedListThatCannotBeStored();
    void fetchReturnsAtOnceAndFinishesLater();
    void closingDuringAFetchAbortsIt();
    void destroyingTheWindowDuringAFetch();
    void keywordFilterButtonWithAnEmptyBoxDoesNothing();

private:
    // The name must equal the widget's objectName exactly: findChild gives null otherwise, and the
    // callers use the result without checking it.
    QPushButton* button(apptest::TestWindow& t, const char* name) { return t.window.findChild<QPushButton*>(qs(name)); }
    /// Clicks 在线获取 and waits until the fetch has ended and the button is back.
    void fetchAndWait(apptest::TestWindow& t) {
        QTest::mouseClick(button(t, "按钮_高佣在线获取"), Qt::LeftButton);
        // The click has already disabled the button when it returns, so an enabled button here
        // means the fetch has ended, not that it has yet to begin. The macro runs the event loop
        // while it polls, which lets the result reach the window. On a timeout it returns from
        // this helper alone, with the failure recorded.
        QTRY_VERIFY(button(t, "按钮_高佣在线获取")->isEnabled());
    }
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
    // The box reports its text with a single line feed per break, so the file's \r\n comes back as
    // \n.
    QTest::newRow("line breaks") << true << QByteArray("a|b\r\nc") << qs("a|b\nc");
    // The explicit length of 6 carries the NUL and the two characters after it into the file.
    // Without it the array would end at the NUL and the row would only test "a|b".
    QTest::newRow("cut at NUL") << true << QByteArray("a|b\0|c", 6) << qs("a|b");
}

void StartUpAndKeywordsTest::startUp() {
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    apptest::TestWindow t;
    if (fileExists)
        writeFile(keywordFile(t.dir.path()), file.toStdString());
    // Before the start-up the box holds a notice, not keywords. An empty box afterwards therefore
    // shows that startUp() replaced the notice even when there was no file to load.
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
    const QPoint screenCentre = t.window.screen()->availableGeometry().center();
    const QPoint windowCentre = t.window.frameGeometry().center();
    // The frame with its title bar is what gets centred. QRect::center() rounds to whole pixels,
    // so an offset of 1 in x and 1 in y, a Manhattan length of 2, still passes.
    QVERIFY2((screenCentre - windowCentre).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                                                                  .arg(screenCentre.x())
                                                                                  .arg(screenCentre.y())
                                                                                  .arg(windowCentre.x())
                                                                                  .arg(windowCentre.y())));
}

void StartUpAndKeywordsTest::startUpProblems_data() {
    QTest::addColumn<bool>("folderInPlaceOfTheFile");
    QTest::addColumn<bool>("userFolderBlocked");
    QTest::addColumn<QString>("status");
    QTest::newRow("keyword file is a folder") << true << false << qs("过滤关键词文件无法读取，过滤关键词为空！");
    QTest::newRow("no user folder") << false << true << qs("无法创建用户数据文件夹，文件将无法保存！");
    // With both problems the two messages share one status part, the user folder first, joined by
    // a full-width semicolon.
    QTest::newRow("both") << true << true
                          << qs("无法创建用户数据文件夹，文件将无法保存！；过滤关键词文件无法读取，过滤关键词为空！");
}

void StartUpAndKeywordsTest::startUpProblems() {
    QFETCH(bool, folderInPlaceOfTheFile);
    QFETCH(bool, userFolderBlocked);
    QFETCH(QString, status);
    apptest::TestWindow t;
    // A folder at the file's path exists but cannot be read as a file, which sets this case apart
    // from an absent file, where the start-up reports no problem.
    if (folderInPlaceOfTheFile)
        std::filesystem::create_directories(keywordFile(t.dir.path()));
    // The program directory as the program finds it for an executable without data/ beside it
    // and a user folder that a file stands in the way of.
    const std::filesystem::path executableDirectory = t.dir.path() / "bin";
    const std::filesystem::path blocking = t.dir.path() / "blocking-file";
    std::filesystem::create_directories(executableDirectory);
    writeFile(blocking, "x");
    // No folder can be created beneath a regular file, whatever rights the test runs with, so the
    // blocked case does not depend on permission bits. In the other case neither home nor the
    // folder inside it exists yet, and that must still count as available.
    const std::filesystem::path userFolder =
        userFolderBlocked ? blocking / "kestrava" : t.dir.path() / "home" / "kestrava";
    const os::ProgramDirectory found = os::programDirectory(executableDirectory, userFolder);
    QCOMPARE(found.userFolderUnavailable, userFolderBlocked);
    // Only the flag is handed to the window, before startUp() composes the status. The keyword
    // file is still looked for under t.dir, so the two problems can be combined freely.
    t.window.setUserFolderUnavailable(found.userFolderUnavailable);

    t.window.startUp();

    QVERIFY(t.window.isVisible());
    QCOMPARE(keywordBox(t)->toPlainText(), QString());
    QCOMPARE(t.window.statusText(0), status);
    QCOMPARE(t.window.statusText(1), qs("界面初始化完成，请放心使用！"));
    // Nothing in the way was touched.
    QCOMPARE(std::filesystem::is_directory(keywordFile(t.dir.path())), folderInPlaceOfTheFile);
    QCOMPARE(os::readWholeFile(blocking), std::optional<std::string>("x"));
}

void StartUpAndKeywordsTest::fetch_data() {
    QTest::addColumn<QByteArray>("body");
    // The bytes expected in the file. The box is compared with the same bytes after decoding, so
    // one column covers both.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("countText");
    QTest::newRow("three keywords") << QByteArray::fromStdString(gbk("连衣裙|衬衫|裤子"))
                                    << QByteArray::fromStdString(gbk("连衣裙|衬衫|裤子"))
                                    << qs("共获取到：3个过滤关键词！");
    // The empty piece after the last separator is not counted: "a|b|" gives 2, not 3.
    QTest::newRow("trailing separator") << QByteArray("a|b|") << QByteArray("a|b|") << qs("共获取到：2个过滤关键词！");
    // The length of 8 includes the NUL. The list ends there, so 2 keywords are counted and stored
    // instead of 4.
    QTest::newRow("NUL in body") << QByteArray("a|b\0|c|d", 8) << QByteArray("a|b") << qs("共获取到：2个过滤关键词！");
    QTest::newRow("empty body") << QByteArray() << QByteArray() << qs("共获取到：0个过滤关键词！");
    // Only | separates keywords: the pieces are "a\nb" and "c\n", hence 2. The file keeps the line
    // feeds as received, without turning them into \r\n.
    QTest::newRow("bare line feeds kept in the file")
        << QByteArray("a\nb|c\n") << QByteArray("a\nb|c\n") << qs("共获取到：2个过滤关键词！");
}

void StartUpAndKeywordsTest::fetch() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, stored);
    QFETCH(QString, countText);
    testsupport::RecordingServer server(
        [&](const httplib::Request&, httplib::Response& response) { answer(response, body.toStdString()); });
    apptest::TestWindow t(server.baseUrl());
    writeFile(keywordFile(t.dir.path()), kOldList);
    t.window.startUp();
    QCOMPARE(t.window.port().boxText(Box::FilterKeywords), kOldList);

    fetchAndWait(t);

    QCOMPARE(server.requests().size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(server.requests()[0].target), qs("/keywords/guolv.txt"));
    QCOMPARE(keywordBox(t)->toPlainText(), qtwindow::fromCoreText(stored.toStdString()));
    QCOMPARE(os::readWholeFile(keywordFile(t.dir.path())), std::optional(stored.toStdString()));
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
    // Declared outside the branches so that an answering server lives until the end of the test,
    // while the refused case leaves it empty.
    std::optional<testsupport::RecordingServer> server;
    if (status == 0) {
        // Started only to obtain an address with a port. It is destroyed at the end of this
        // branch, so the window's later connection finds nobody listening there.
        testsupport::RecordingServer closed([](const httplib::Request&, httplib::Response&) {});
        url = closed.baseUrl();
    } else {
        // The error answer has a body on purpose: the status has to decide. Taken as a list, the
        // page would replace the old keywords with one piece of HTML.
        server.emplace([status](const httplib::Request&, httplib::Response& response) {
            answer(response, "<html>error</html>", status);
        });
        url = server->baseUrl();
    }
    apptest::TestWindow t(url);
    writeFile(keywordFile(t.dir.path()), kOldList);
    t.window.startUp();

    fetchAndWait(t);

    // A failed fetch must leave both copies alone, the box and the file. Checking one would not
    // reveal a change to the other.
    QCOMPARE(t.window.port().boxText(Box::FilterKeywords), kOldList);
    QCOMPARE(os::readWholeFile(keywordFile(t.dir.path())), std::optional(kOldList));
    QCOMPARE(t.window.statusText(0), qs("获取过滤关键词失败！"));
    QCOMPARE(t.window.statusText(1), qs("过滤关键词未更改"));
    QVERIFY(button(t, "按钮_高佣在线获取")->isEnabled());
}

void StartUpAndKeywordsTest::fetchedListThatCannotBeStored_data() {
    QTest::addColumn<bool>("folderInPlaceOfTheFile"); // otherwise there is no data folder
    QTest::newRow("no data folder") << false;
    QTest::newRow("a folder in place of the file") << true;
}

void StartUpAndKeywordsTest::fetchedListThatCannotBeStored() {
    QFETCH(bool, folderInPlaceOfTheFile);
    testsupport::RecordingServer server(
        [&](const httplib::Request&, httplib::Response& response) { answer(response, gbk("连衣裙|衬衫")); });
    apptest::TestWindow t(server.baseUrl());
    t.window.startUp();
    // Made after the start-up, which would otherwise report the folder it cannot read.
    if (folderInPlaceOfTheFile)
        std::filesystem::create_directories(keywordFile(t.dir.path()));

    fetchAndWait(t);

    // The fetched list is used even though it could not be saved. The first status part tells of
    // the failed save, while the count is reported as usual.
    QCOMPARE(keywordBox(t)->toPlainText(), qs("连衣裙|衬衫"));
    QCOMPARE(t.window.statusText(0), qs("获取过滤关键词完成，但未能保存！"));
    QCOMPARE(t.window.statusText(1), qs("共获取到：2个过滤关键词！"));
    QCOMPARE(std::filesystem::is_directory(keywordFile(t.dir.path())), folderInPlaceOfTheFile);
    // Saving does not create the data folder: where there was none before the fetch, there is none
    // after it.
    QCOMPARE(std::filesystem::exists(t.dir.path() / "data"), folderInPlaceOfTheFile);
}

void StartUpAndKeywordsTest::fetchReturnsAtOnceAndFinishesLater() {
    // The handler waits on the gate and refers to it, so the gate is declared before the server
    // and outlives it.
    Gate gate;
    testsupport::RecordingServer server([&](const httplib::Request&, httplib::Response& response) {
        gate.wait();
        answer(response, "a|b");
    });
    apptest::TestWindow t(server.baseUrl());
    writeFile(keywordFile(t.dir.path()), kOldList);
    t.window.startUp();

    QTest::mouseClick(button(t, "按钮_高佣在线获取"), Qt::LeftButton);

    // The click came back while the server still holds the answer: nothing waits inside it.
    QVERIFY(!gate.isOpen());
    QVERIFY(!button(t, "按钮_高佣在线获取")->isEnabled());
    QCOMPARE(t.window.statusText(0), qs("正在获取过滤关键词，请稍候......"));
    QCOMPARE(keywordBox(t)->toPlainText(), qs("old|list"));
    // A second click meanwhile starts nothing, not even through the button's own slot.
    QTRY_COMPARE(server.requests().size(), std::size_t(1));
    // Calling the slot by name gets past the disabled button, so this tests the slot's own check
    // for a running fetch. The gate opens only afterwards, which guarantees that the call meets
    // the first fetch still under way. The final count of one request shows that it started
    // nothing.
    QMetaObject::invokeMethod(&t.window, "fetchFilterKeywords");
    gate.open();

    QTRY_VERIFY(button(t, "按钮_高佣在线获取")->isEnabled());
    QCOMPARE(keywordBox(t)->toPlainText(), qs("a|b"));
    QCOMPARE(os::readWholeFile(keywordFile(t.dir.path())), std::optional<std::string>("a|b"));
    QCOMPARE(t.window.statusText(0), qs("获取过滤关键词完成！"));
    QCOMPARE(server.requests().size(), std::size_t(1));
}

void StartUpAndKeywordsTest::closingDuringAFetchAbortsIt() {
    Gate gate;
    testsupport::RecordingServer server([&](const httplib::Request&, httplib::Response& response) {
        gate.wait();
        answer(response, "new|list");
    });
    {
        apptest::TestWindow t(server.baseUrl());
        writeFile(keywordFile(t.dir.path()), kOldList);
        t.window.startUp();
        QTest::mouseClick(button(t, "按钮_高佣在线获取"), Qt::LeftButton);
        QTRY_COMPARE(server.requests().size(), std::size_t(1));

        const auto before = std::chrono::steady_clock::now();
        t.window.close();
        const auto closing = std::chrono::steady_clock::now() - before;

        // The server holds the answer for 20 s: the close aborted the download.
        QVERIFY(closing < std::chrono::seconds(10));
        QVERIFY(t.window.port().stopRequested());
        // Whatever the helper queued before it ended (it has been joined) changes nothing after
        // the close.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(os::readWholeFile(keywordFile(t.dir.path())), std::optional(kOldList));
        QCOMPARE(keywordBox(t)->toPlainText(), qs("old|list"));
        QCOMPARE(t.window.statusText(0), qs("正在获取过滤关键词，请稍候......"));
    }
    gate.open();
}

void StartUpAndKeywordsTest::destroyingTheWindowDuringAFetch() {
    Gate gate;
    testsupport::RecordingServer server([&](const httplib::Request&, httplib::Response& response) {
        gate.wait();
        answer(response, "new|list");
    });
    auto* t = new apptest::TestWindow(server.baseUrl());
    t->window.startUp();
    // The window goes from the event loop, as a deleteLater would take it, once the server
    // holds the request; it must neither wait for the answer nor be touched after it is gone.
    std::chrono::steady_clock::duration destroying{};
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (t == nullptr || server.requests().empty())
            return;
        const auto before = std::chrono::steady_clock::now();
        delete t;
        t = nullptr;
        destroying = std::chrono::steady_clock::now() - before;
    });
    poll.start(5);
    QTest::mouseClick(button(*t, "按钮_高佣在线获取"), Qt::LeftButton);

    QTRY_VERIFY(t == nullptr);
    // Anything the fetch queued for the window is gone with it.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(server.requests().size(), std::size_t(1));
    // The server holds the answer for 20 s: the download was aborted, not waited for.
    QVERIFY(destroying < std::chrono::seconds(10));
    gate.open();
}

void StartUpAndKeywordsTest::keywordFilterButtonWithAnEmptyBoxDoesNothing() {
    apptest::TestWindow t;
    writeFile(keywordFile(t.dir.path()), "a|b");
    t.window.startUp();
    // Column 1 is the title, and "a shirt" contains the loaded keyword "a", so the row would be a
    // match for the filter.
    t.window.port().withList([](results::ResultsList& list) { list.setCellText(list.appendRow(), 1, "a shirt"); });
    // With the list as loaded a click would remove the row; emptied by hand, the box filters nothing.
    keywordBox(t)->setPlainText(QString());
    // Records the text fields, status parts, combo box choice, row count and button states as
    // labelled or ordered strings. Comparing two such lists detects a change in any of them,
    // including a status message or a button left disabled.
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
    // Delivers whatever the click may have queued, so that a delayed effect would show in the
    // second snapshot.
    QCoreApplication::processEvents();
    QCOMPARE(snapshot(), before);
    QVERIFY(std::filesystem::is_empty(t.dir.path() / "data") == false);
    // Emptying the box by hand does not reach the file: the stored list stays as it was.
    QCOMPARE(os::readWholeFile(keywordFile(t.dir.path())), std::optional<std::string>("a|b"));
}

// Supplies main() with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(StartUpAndKeywordsTest)
#include "StartUpAndKeywordsTest.moc"

// The settings file in the real window: addresses, pace and proxy taken from it, a bad file
// leaving the window on its defaults, and the settings dialog offscreen.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>
#include <httplib.h>

#include "WindowFixture.h"
#include "window-qt/ResultsTable.h"
#include "window-qt/SettingsDialog.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"
#include "window-qt/CoreText.h"
#include "settings/SettingsFile.h"
#include "support/RecordingServer.h"
#include "support/TestProxy.h"
#include "support/ResultPage.h"

using apptest::gbk;
using apptest::qs;

namespace {

namespace fs = std::filesystem;

// A platform serving result pages of `pages` pages and the filter keyword list.
testsupport::RecordingServer::Handler platformHandler(int pages = 1) {
    return [pages](const httplib::Request& request, httplib::Response& response) {
        if (request.target.find("/keywords/guolv.txt") != std::string::npos)
            response.set_content("a|b|c", "text/plain");
        else
            response.set_content(testsupport::resultPage(1, pages, 1), "application/json");
    };
}

// Each comparison adds 0 or 1, so the sum is the number of search requests. The "?" in the pattern
// counts only requests that carry a query, and keyword list requests stay out of the sum.
int searches(const testsupport::RecordingServer& server) {
    int count = 0;
    for (const auto& request : server.requests())
        count += request.target.find("/items/channel/qqhd.json?") != std::string::npos;
    return count;
}

// Has to run between building the TestWindow, whose folder it writes into, and startUp(), which
// takes the file's values. An empty path reports a failed write, so callers can check the result
// with empty().
fs::path writeSettings(apptest::TestWindow& t, const std::string& content) {
    const fs::path file = settings::settingsFile(t.dir.path());
    fs::create_directories(file.parent_path());
    if (!os::writeWholeFile(file, content))
        return {};
    return file;
}

QPushButton* button(apptest::TestWindow& t, const char* name) {
    return t.window.findChild<QPushButton*>(qs(name));
}

// The entry sits directly on the menu bar, not inside a menu, so it is found among the bar's own
// actions by its caption. Null if no action has that caption.
QAction* settingsAction(apptest::TestWindow& t) {
    for (QAction* action : t.window.menuBar()->actions())
        if (action->text() == qs("设置…"))
            return action;
    return nullptr;
}

} // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void addressesFromTheFileReachTheirServers();
    void badFileLeavesTheWindowOnItsDefaults_data();
    void badFileLeavesTheWindowOnItsDefaults();
    void closingDuringALongPauseEndsPromptly();
    void proxyCarriesTheRequestsWithThePasswordFromTheEnvironment();
    void dialogRefusesInvalidValuesWithTheirReason();
    void dialogSavesValuesThatReadBackTheSame();
    void cookieFileIsPickedWithItsButton();
};

// All three servers answer alike, so the answers can't tell which one was asked; only the recorded
// requests can. The built-in server stands in both default addresses, and a single request
// reaching it would show that a value from the file was ignored.
void SettingsWindowTest::addressesFromTheFileReachTheirServers() {
    testsupport::RecordingServer builtIn(platformHandler());
    testsupport::RecordingServer search(platformHandler());
    testsupport::RecordingServer keywords(platformHandler());
    apptest::TestWindow t(builtIn.baseUrl(), builtIn.baseUrl());
    QVERIFY(!writeSettings(t, "[platform]\nsearch_base = \"" + search.baseUrl() + "\"\nkeyword_base = \"" +
                                  keywords.baseUrl() + "\"\n")
                 .empty());
    t.window.startUp();
    QCOMPARE(t.window.statusText(0), qs("程序初始化完成"));

    QTest::mouseClick(button(t, "按钮_高佣在线获取"), Qt::LeftButton);
    // The list arrives asynchronously; this macro keeps the event loop running until the box holds
    // it. Starting the run only afterwards keeps the two kinds of request apart.
    QTRY_COMPARE_WITH_TIMEOUT(t.window.port().boxText(results::Box::FilterKeywords), std::string("a|b|c"), 10000);
    QPushButton* start = button(t, "按钮_高佣开始采集");
    QTest::mouseClick(start, Qt::LeftButton);
    // The start button is disabled while a run is active, so its being enabled again marks the end
    // of the run.
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 30000);

    // One default keyword with one page makes exactly one search.
    QCOMPARE(searches(search), 1);
    QCOMPARE(int(keywords.requests().size()), 1);
    QCOMPARE(keywords.requests()[0].target, std::string("/keywords/guolv.txt"));
    QCOMPARE(int(builtIn.requests().size()), 0);
}

void SettingsWindowTest::badFileLeavesTheWindowOnItsDefaults_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("status");
    QTest::newRow("does not parse") << qs("[platform]\nsearch_base = \"@1\"\n[pace\n") << qs("设置文件有误：第3行：");
    QTest::newRow("unknown key") << qs("[platform]\nsearch_base = \"@1\"\nspeed = 3\n")
                                 << qs("设置文件有误：第3行 platform.speed：未知的设置项；本次使用默认设置");
    QTest::newRow("wrong type") << qs("[platform]\nsearch_base = \"@1\"\n[pace]\nretries = \"2\"\n")
                                << qs("设置文件有误：第4行 pace.retries：须为整数；本次使用默认设置");
    // 600001 is one past the largest interval allowed, so this row pins the upper bound itself.
    QTest::newRow("out of range") << qs("[platform]\nsearch_base = \"@1\"\n[pace]\ninterval_ms = 600001\n")
                                  << qs("设置文件有误：第4行 pace.interval_ms：须为0到600000之间的整数");
    QTest::newRow("negative") << qs("[platform]\nsearch_base = \"@1\"\n[pace]\nretries = -1\n")
                              << qs("设置文件有误：第4行 pace.retries：");
    QTest::newRow("bad address") << qs("[platform]\nsearch_base = \"@1\"\nkeyword_base = \"k.test\"\n")
                                 << qs("设置文件有误：第3行 platform.keyword_base：须为以http://或https://开头");
    // The password is refused as a key, whatever its value: it comes from the environment or the
    // dialog, never from this file.
    QTest::newRow("password") << qs("[platform]\nsearch_base = \"@1\"\n[proxy]\npassword = \"x\"\n")
                              << qs("设置文件有误：第4行 proxy.password：");
}

void SettingsWindowTest::badFileLeavesTheWindowOnItsDefaults() {
    QFETCH(QString, content);
    QFETCH(QString, status);
    testsupport::RecordingServer builtIn(platformHandler());
    testsupport::RecordingServer named(platformHandler());
    apptest::TestWindow t(builtIn.baseUrl(), builtIn.baseUrl());
    // "@1" stands for the address of a platform the file names, which the window must not ask.
    const std::string bytes = content.replace(qs("@1"), QString::fromStdString(named.baseUrl())).toStdString();
    const fs::path file = writeSettings(t, bytes);
    QVERIFY(!file.empty());
    t.window.startUp();
    QVERIFY2(t.window.statusText(0).startsWith(status), qPrintable(t.window.statusText(0)));
    QVERIFY(t.window.statusText(0).endsWith(qs("；本次使用默认设置")));
    // One bad entry discards the whole file: even the valid search_base is not taken over, and the
    // run below must go to the built-in server.
    QCOMPARE(t.window.currentSettings().platform.searchBase, builtIn.baseUrl());
    QCOMPARE(t.window.currentSettings().pace.retries, 0);

    QPushButton* start = button(t, "按钮_高佣开始采集");
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 30000);
    QCOMPARE(searches(builtIn), 1);
    QCOMPARE(int(named.requests().size()), 0);
    // The faulty file stays byte for byte as the user left it, with no backup copy beside it, so
    // it can still be corrected by hand.
    QCOMPARE(os::readWholeFile(file), bytes);
    QVERIFY(!fs::exists(file.string() + ".bak"));
}

void SettingsWindowTest::closingDuringALongPauseEndsPromptly() {
    testsupport::RecordingServer platform(platformHandler(5));
    auto* t = new apptest::TestWindow("http://127.0.0.1:9", platform.baseUrl());
    QVERIFY(!writeSettings(*t, "[pace]\ninterval_ms = 600000\n").empty());
    t->window.startUp();
    QTest::mouseClick(button(*t, "按钮_高佣开始采集"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!platform.requests().empty(), 10000);
    // Page 1's row shown: the run has gone on into its ten-minute pause.
    QTRY_COMPARE_WITH_TIMEOUT(t->window.resultsTable().rowCount(), 1, 10000);
    QVERIFY(!button(*t, "按钮_高佣开始采集")->isEnabled());

    QElapsedTimer timer;
    timer.start();
    t->window.close();
    delete t;
    // The pause had ten minutes to go: a close that waited for it (or for the next request)
    // would take that long, far past a bound with room for a loaded machine.
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(int(platform.requests().size()), 1);
}

void SettingsWindowTest::proxyCarriesTheRequestsWithThePasswordFromTheEnvironment() {
    testsupport::TestProxy proxy("agent", "s3cret", platformHandler());
    apptest::TestWindow t("http://keywords.invalid", "http://search.invalid:8080");
    QVERIFY(!writeSettings(t, "[proxy]\nurl = \"" + proxy.url() + "\"\nuser = \"agent\"\n").empty());
    QCOMPARE(setenv("KESTRAVA_PROXY_PASSWORD", "s3cret", 1), 0);
    t.window.startUp();
    unsetenv("KESTRAVA_PROXY_PASSWORD");

    QTest::mouseClick(button(t, "按钮_高佣在线获取"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(t.window.port().boxText(results::Box::FilterKeywords), std::string("a|b|c"), 10000);
    QPushButton* start = button(t, "按钮_高佣开始采集");
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(t.window.resultsTable().rowCount(), 1, 10000);

    const std::vector<std::string> targets = proxy.admittedTargets();
    QCOMPARE(int(targets.size()), 2);
    QCOMPARE(targets[0], std::string("http://keywords.invalid/keywords/guolv.txt"));
    QVERIFY2(targets[1].rfind("http://search.invalid:8080/items/channel/qqhd.json?", 0) == 0, targets[1].c_str());
    // Nothing the window shows holds the password.
    for (int part = 0; part < 3; ++part)
        QVERIFY(!t.window.statusText(part).contains(qs("s3cret")));
}

void SettingsWindowTest::dialogRefusesInvalidValuesWithTheirReason() {
    apptest::TestWindow t;
    t.window.startUp();
    QAction* action = settingsAction(t);
    QVERIFY(action);
    bool driven = false;
    auto drive = [&](qtwindow::SettingsDialog& dialog) {
        driven = true;
        // Opens valid: the defaults.
        QVERIFY(dialog.okButton()->isEnabled());
        // The refusals themselves are the form's (window-core's SettingsFormTest); here, that typing
        // reaches it and the reason shows under its box, wrapped, the dialog as wide as it opened.
        dialog.show();
        const int width = dialog.width();
        const struct {
            settings::Key key;
            const char* typed;
            const char* reason;
        } cases[] = {
            {settings::Key::Retries, "11", "须为0到10之间的整数"},
            {settings::Key::ProxyUrl, "http://bob:pw@p.test:3128", "KESTRAVA_PROXY_PASSWORD"},
        };
        for (const auto& c : cases) {
            QLineEdit* box = dialog.box(c.key);
            const QString before = box->text();
            box->selectAll();
            QTest::keyClicks(box, qs(c.typed));
            QCOMPARE(box->text(), qs(c.typed));
            QVERIFY2(!dialog.okButton()->isEnabled(), c.typed);
            QLabel* reason = dialog.reasonLabel(c.key);
            QVERIFY2(reason->text().contains(qs(c.reason)), c.typed);
            QVERIFY(reason->isVisible());
            QTRY_VERIFY(reason->height() >= reason->heightForWidth(reason->width()));
            QCOMPARE(dialog.width(), width);
            QVERIFY(reason->geometry().top() >= box->geometry().bottom());
            QVERIFY(reason->geometry().right() <= dialog.width());
            box->setText(before);
            QVERIFY(dialog.okButton()->isEnabled());
            QVERIFY(dialog.reasonLabel(c.key)->text().isEmpty());
            QVERIFY(!reason->isVisible());
        }
        // The long one takes more than a line.
        QLabel* proxyReason = dialog.reasonLabel(settings::Key::ProxyUrl);
        dialog.box(settings::Key::ProxyUrl)->setText(qs("http://bob:pw@p.test:3128"));
        QVERIFY(proxyReason->heightForWidth(proxyReason->width()) > 2 * proxyReason->fontMetrics().height() - 2);
        QTRY_VERIFY(proxyReason->height() >= proxyReason->heightForWidth(proxyReason->width()));
        QCOMPARE(dialog.width(), width);
        dialog.box(settings::Key::ProxyUrl)->setText(QString());
        // OK is refused with an invalid value even when pressed through the dialog.
        dialog.box(settings::Key::Retries)->setText(qs("99"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    };
    t.window.setSettingsDialogDriver([&](qtwindow::SettingsDialog& dialog) -> int {
        drive(dialog);
        dialog.reject();
        return dialog.result();
    });
    action->trigger();
    QVERIFY(driven);
    QVERIFY(!fs::exists(settings::settingsFile(t.dir.path())));
    QCOMPARE(t.window.currentSettings().pace.retries, 0);
}

void SettingsWindowTest::dialogSavesValuesThatReadBackTheSame() {
    apptest::TestWindow t;
    const fs::path file = writeSettings(t, "# kept comment\n[pace]\nretries = 1 # how many\n");
    t.window.startUp();
    settings::Settings expected = t.window.currentSettings();
    t.window.setSettingsDialogDriver([&](qtwindow::SettingsDialog& dialog) -> int {
        [&] { QCOMPARE(dialog.box(settings::Key::Retries)->text(), qs("1")); }();
        // What the form makes of each value is the form's (window-core's SettingsFormTest); here each
        // kind of control reaches the file: text boxes (Chinese typed), a switch, the password.
        dialog.box(settings::Key::Retries)->setText(qs("4"));
        dialog.box(settings::Key::ProxyUser)->setText(qs("代理人"));
        dialog.box(settings::Key::HistoryKeepDays)->setText(qs("abc"));
        [&] {
            QVERIFY(!dialog.okButton()->isEnabled());
            QVERIFY(!dialog.reasonLabel(settings::Key::HistoryKeepDays)->text().isEmpty());
        }();
        dialog.box(settings::Key::HistoryKeepDays)->setText(qs("7"));
        dialog.switchBox(settings::Key::HistoryKeep)->setChecked(false);
        dialog.passwordBox()->setText(qs("typed-secret"));
        [&] {
            QCOMPARE(dialog.passwordBox()->echoMode(), QLineEdit::Password);
            QVERIFY(dialog.okButton()->isEnabled());
        }();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        return dialog.result();
    });
    settingsAction(t)->trigger();

    const std::string saved = os::readWholeFile(file).value_or("");
    QVERIFY(saved.starts_with("# kept comment\n[pace]\n"));
    QVERIFY(saved.find("retries = 4 # how many\n") != std::string::npos);
    QVERIFY(saved.find("typed-secret") == std::string::npos);
    const settings::FileReading reading = settings::readSettingsFile(file, settings::defaults());
    QVERIFY(!reading.problem);
    expected.pace.retries = 4;
    expected.proxy.user = gbk("代理人");
    expected.history.keep = false;
    expected.history.keepDays = 7;
    for (const settings::Key key : settings::kKeys)
        QVERIFY2(settings::valueText(reading.values, key) == settings::valueText(expected, key),
                 settings::keyPath(key).c_str());
    // In force at once, the typed password with them for this program run only.
    QCOMPARE(t.window.currentSettings().pace.retries, 4);
    QCOMPARE(t.window.currentSettings().proxy.password, std::string("typed-secret"));

    // The dialog opens again with what is in force, password included.
    t.window.setSettingsDialogDriver([&](qtwindow::SettingsDialog& dialog) -> int {
        [&] {
            QCOMPARE(dialog.box(settings::Key::Retries)->text(), qs("4"));
            QCOMPARE(dialog.passwordBox()->text(), qs("typed-secret"));
        }();
        dialog.reject();
        return dialog.result();
    });
    settingsAction(t)->trigger();
    QCOMPARE(os::readWholeFile(file).value_or(""), saved);
}

void SettingsWindowTest::cookieFileIsPickedWithItsButton() {
    apptest::TestWindow t;
    t.window.startUp();
    const fs::path cookies = t.dir.path() / "cookies.txt";
    QVERIFY(os::writeWholeFile(cookies, "# Netscape HTTP Cookie File\n"));
    QString offered;
    t.window.setSettingsDialogDriver([&](qtwindow::SettingsDialog& dialog) -> int {
        QPushButton* choose = dialog.chooseButton(settings::Key::CookiesFile);
        if (choose == nullptr || dialog.chooseButton(settings::Key::UserAgent) != nullptr)
            return QDialog::Rejected;
        dialog.setFileDialogDriver([&](QFileDialog& chooser) {
            offered = chooser.nameFilters().join(QLatin1Char('|'));
            chooser.selectFile(qtwindow::fromPath(cookies));
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(choose, Qt::LeftButton);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        return dialog.result();
    });
    settingsAction(t)->trigger();
    QVERIFY2(offered.startsWith(qs("Cookie 文件（*.txt）")), qPrintable(offered));
    QCOMPARE(t.window.currentSettings().identity.cookiesFile, text::utf8ToGbk(cookies.string()));
}

QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"

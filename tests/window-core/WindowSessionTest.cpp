// The main window's rules, once, against the window session with a recording view: a real
// collection run against a loopback platform, real files in a temporary program directory.
#include "window-core/WindowSession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "RecordingView.h"
#include "history/HistoryStore.h"
#include "listtools/StartUpStatus.h"
#include "os/WholeFile.h"
#include "window-core/PostsActions.h"
#include "results/WindowTexts.h"
#include "settings/SettingsFile.h"
#include "support/Environment.h"
#include "support/Gate.h"
#include "history/RunLockFile.h"
#include "os/RunLock.h"
#include "support/RecordingServer.h"
#include "support/ResultPage.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace {

using Control = windowcore::WindowView::Control;
using Timer = windowcore::WindowView::Timer;
using listtools::SortOrder;
using results::Box;
using sessiontest::RecordingView;
using testsupport::Gate;

int pageOf(const httplib::Request& request) {
    return request.has_param("toPage") ? std::stoi(request.get_param_value("toPage")) : 1;
}

// Three items a page, three pages a keyword, numbered across the pages.
void answerPage(const httplib::Request& request, httplib::Response& response) {
    const int page = pageOf(request);
    response.set_content(testsupport::resultPage(3, 3, (page - 1) * 3 + 1), "application/json");
}

// A session over a recording view and its own program directory.
struct Session {
    explicit Session(const std::string& searchBase, const std::string& keywordBase = "http://127.0.0.1:9")
        : session(view, state, snapshot, dir.path(), settings::Addresses{searchBase, keywordBase}) {
        std::filesystem::create_directories(dir.path() / "data");
        view.type(Box::SearchKeywords, text::gbk("男装"));
        view.type(Box::PagesPerKeyword, "3");
    }
    ~Session() { session.close(); }

    bool runOver() {
        return view.pumpUntil([&] { return !session.running() && view.startEnabled; });
    }

    testsupport::TempDir dir;
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    RecordingView view;
    windowcore::WindowSession session;
};

TEST(WindowSessionTest, startUpSaysItsStepsThenWhatWentWrong) {
    Session s("http://127.0.0.1:9");
    ASSERT_TRUE(os::writeWholeFile(settings::settingsFile(s.dir.path()), "[pace]\nretries = 99\n"));
    testsupport::setEnvironmentVariable(settings::kProxyPasswordVariable, "geheim");
    s.session.startUp(true);
    testsupport::unsetEnvironmentVariable(settings::kProxyPasswordVariable);

    const std::vector<std::string> part0 = {s.view.status[0].begin(), s.view.status[0].end()};
    ASSERT_EQ(part0.size(), 3u);
    EXPECT_EQ(part0[0], text::gbk("初始化......"));
    EXPECT_EQ(part0[1], text::gbk("程序初始化完成"));
    EXPECT_NE(part0[2].find(listtools::userFolderUnavailableStatus()), std::string::npos);
    EXPECT_NE(part0[2].find("pace.retries"), std::string::npos);
    EXPECT_EQ(s.view.status[1],
              (std::vector<std::string>{text::gbk("正在初始化界面"), text::gbk("过滤关键词加载完成！"),
                                        text::gbk("界面初始化完成，请放心使用！")}));
    // The file's error leaves the defaults; the password comes from the environment.
    EXPECT_EQ(s.session.currentSettings().pace.retries, 0);
    EXPECT_EQ(s.session.currentSettings().proxy.password, "geheim");
}

TEST(WindowSessionTest, settingsAcceptedAreSavedAndAppliedOrSaidNotSaved) {
    Session s("http://127.0.0.1:9");
    settings::Settings values = s.session.currentSettings();
    values.pace.retries = 4;
    s.view.settingsAnswer = values;
    s.session.settingsClicked();
    EXPECT_EQ(s.view.settingsAsked, 1);
    EXPECT_EQ(s.session.currentSettings().pace.retries, 4);
    EXPECT_EQ(
        settings::readSettingsFile(settings::settingsFile(s.dir.path()), settings::defaults()).values.pace.retries, 4);
    EXPECT_TRUE(s.view.status[0].empty());

    // Cancelled: nothing changes.
    s.view.settingsAnswer.reset();
    s.session.settingsClicked();
    EXPECT_EQ(s.session.currentSettings().pace.retries, 4);

    // A folder where the file would go: not saved, said, and applied all the same.
    std::filesystem::remove(settings::settingsFile(s.dir.path()));
    std::filesystem::create_directories(settings::settingsFile(s.dir.path()));
    values.pace.retries = 2;
    s.session.settingsAccepted(values);
    EXPECT_EQ(s.view.statusNow(0), listtools::settingsNotSavedStatus());
    EXPECT_EQ(s.session.currentSettings().pace.retries, 2);
}

TEST(WindowSessionTest, headerClicksToggleTheOrderAndANewRunForgetsIt) {
    testsupport::RecordingServer platform(answerPage);
    Session s(platform.baseUrl());
    s.session.startClicked();
    ASSERT_TRUE(s.runOver());
    ASSERT_EQ(s.view.rows.rowCount(), 9);

    s.session.headerClicked(7);
    s.session.headerClicked(7);
    s.session.headerClicked(7);
    s.session.headerClicked(3);
    ASSERT_EQ(s.view.sorts.size(), 5u); // the run's start cleared the arrow first
    EXPECT_EQ(s.view.sorts[0].column, -1);
    const SortOrder orders[] = {SortOrder::Ascending, SortOrder::Descending, SortOrder::Ascending,
                                SortOrder::Ascending};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.view.sorts[i + 1].order, orders[i]) << i;
        EXPECT_EQ(s.view.sorts[i + 1].column, i < 3 ? 7 : 3);
    }
    s.session.headerClicked(3);
    EXPECT_EQ(s.session.sortOrder(), SortOrder::Descending);

    // A new run: no sort holds, and the next click on the same column sorts ascending again.
    s.session.startClicked();
    EXPECT_EQ(s.session.sortColumn(), -1);
    EXPECT_EQ(s.view.sorts.back().column, -1);
    ASSERT_TRUE(s.runOver());
    s.session.headerClicked(3);
    EXPECT_EQ(s.view.sorts.back().column, 3);
    EXPECT_EQ(s.view.sorts.back().order, SortOrder::Ascending);
    // An invalid column changes nothing.
    s.session.headerClicked(10);
    EXPECT_EQ(s.session.sortColumn(), 3);
}

TEST(WindowSessionTest, theProgressRunsOnTheSessionsClockFromTheStartClickToTheEnd) {
    Gate held;
    testsupport::RecordingServer platform([&](const httplib::Request& request, httplib::Response& response) {
        if (pageOf(request) == 2)
            held.wait();
        answerPage(request, response);
    });
    Session s(platform.baseUrl());
    auto now = std::chrono::steady_clock::now();
    s.session.setClock([&] { return now; });

    s.session.startClicked();
    ASSERT_EQ(s.view.progress.size(), 1u);
    EXPECT_TRUE(s.view.progressShown);
    EXPECT_EQ(s.view.progress[0].text, collector::progressText({}, std::chrono::milliseconds(0)));
    EXPECT_EQ(s.view.timers[Timer::Progress], windowcore::WindowSession::kProgressRedrawMs);
    EXPECT_TRUE(s.view.enabled[Control::StopCommand]);

    // Page 1 is in, page 2 held: 42 s later the redraw says so.
    ASSERT_TRUE(s.view.pumpUntil([&] { return platform.requests().size() == 2; }));
    ASSERT_TRUE(s.view.pumpUntil([&] { return s.view.rows.rowCount() == 3; }));
    now += std::chrono::seconds(42);
    s.session.timerFired(Timer::Progress);
    const collector::RunPosition position{1, 1, 1, 3};
    EXPECT_EQ(s.view.progress.back().text, collector::progressText(position, std::chrono::seconds(42)));
    EXPECT_DOUBLE_EQ(s.view.progress.back().share, collector::doneShare(position));

    held.open();
    ASSERT_TRUE(s.runOver());
    s.session.timerFired(Timer::Progress);
    EXPECT_FALSE(s.view.progressShown);
    EXPECT_EQ(s.view.timers.count(Timer::Progress), 0u);
    ASSERT_TRUE(s.view.pumpUntil([&] { return !s.view.enabled[Control::StopCommand]; }));
}

TEST(WindowSessionTest, failedPagesShowTheNoticeWhichTheNextStartPutsAway) {
    std::atomic<bool> fail{true};
    testsupport::RecordingServer platform([&](const httplib::Request& request, httplib::Response& response) {
        if (fail)
            response.set_content("<html>login</html>", "text/html");
        else
            answerPage(request, response);
    });
    Session s(platform.baseUrl());
    s.session.startClicked();
    ASSERT_TRUE(s.runOver());
    ASSERT_TRUE(s.view.pumpUntil([&] { return s.view.noticeShown; }));
    ASSERT_EQ(s.view.notices.size(), 1u);
    EXPECT_FALSE(s.view.notices[0].empty());

    fail = false;
    s.session.startClicked();
    EXPECT_FALSE(s.view.noticeShown);
    ASSERT_TRUE(s.runOver());
    // A run without failures shows none: its end has come (the stop command is off again).
    ASSERT_TRUE(s.view.pumpUntil([&] { return !s.view.enabled[Control::StopCommand]; }));
    EXPECT_FALSE(s.view.noticeShown);
    EXPECT_EQ(s.view.notices.size(), 1u);
}

TEST(WindowSessionTest, aCloseDuringARunShowsNoNotice) {
    Gate held;
    testsupport::RecordingServer platform([&](const httplib::Request&, httplib::Response& response) {
        held.wait();
        response.set_content("<html>login</html>", "text/html");
    });
    Session s(platform.baseUrl());
    s.session.startClicked();
    ASSERT_TRUE(s.view.pumpUntil([&] { return !platform.requests().empty(); }));
    s.session.close();
    EXPECT_FALSE(s.session.running());
    EXPECT_FALSE(s.view.progressShown);
    held.open();
    // Whatever the run handed over before its end has been run: nothing shows.
    s.view.runWaiting();
    EXPECT_TRUE(s.view.notices.empty());
}

TEST(WindowSessionTest, stopEndsTheRunAtOnceAndKeepsItsRows) {
    Gate held;
    testsupport::RecordingServer platform([&](const httplib::Request& request, httplib::Response& response) {
        if (pageOf(request) == 2)
            held.wait();
        answerPage(request, response);
    });
    Session s(platform.baseUrl());
    s.session.stopClicked(); // no run: nothing
    EXPECT_FALSE(s.view.enabled[Control::StopCommand]);
    s.session.startClicked();
    EXPECT_FALSE(s.view.startEnabled);
    EXPECT_TRUE(s.view.enabled[Control::StopCommand]);
    ASSERT_TRUE(s.view.pumpUntil([&] { return platform.requests().size() == 2 && s.view.rows.rowCount() == 3; }));

    s.session.stopClicked();
    EXPECT_FALSE(s.view.enabled[Control::StopCommand]);
    // Ends without the held page's answer.
    ASSERT_TRUE(s.runOver());
    EXPECT_EQ(s.view.statusNow(0), results::runStoppedStatus());
    EXPECT_EQ(s.view.rows.rowCount(), 3);
    held.open();

    // Recorded as stopped, once the recorder's thread has written the end.
    std::string end;
    ASSERT_TRUE(s.view.pumpUntil([&] {
        history::HistoryStore store;
        if (!store.open(history::historyFile(s.dir.path()), false).opened())
            return false;
        const auto runs = store.runs();
        end = runs && runs->size() == 1 ? history::runEndName(runs->front().end) : "";
        return !end.empty() && end != "running";
    }));
    EXPECT_EQ(end, "stopped");
}

TEST(WindowSessionTest, aFetchEndingAfterACloseShowsNothing) {
    Gate held;
    testsupport::RecordingServer keywords([&](const httplib::Request&, httplib::Response& response) {
        held.wait();
        response.set_content("a|b", "text/plain");
    });
    Session s("http://127.0.0.1:9", keywords.baseUrl());
    s.session.fetchClicked();
    EXPECT_TRUE(s.session.fetching());
    EXPECT_FALSE(s.view.enabled[Control::FetchButton]);
    const std::size_t said = s.view.status[0].size();
    ASSERT_TRUE(s.view.pumpUntil([&] { return !keywords.requests().empty(); }));
    s.session.close();
    held.open();
    s.view.runWaiting();
    EXPECT_EQ(s.view.status[0].size(), said);
    EXPECT_EQ(s.view.box(Box::FilterKeywords), results::initialBoxText(Box::FilterKeywords));
    EXPECT_FALSE(std::filesystem::exists(s.dir.path() / "data" / "filtration.ini"));

    // Without a close, the answer lands in the box and the button comes back.
    Session again("http://127.0.0.1:9", keywords.baseUrl());
    again.session.fetchClicked();
    ASSERT_TRUE(again.view.pumpUntil([&] { return !again.session.fetching(); }));
    EXPECT_TRUE(again.view.enabled[Control::FetchButton]);
    EXPECT_EQ(again.view.box(Box::FilterKeywords), "a|b");
}

TEST(WindowSessionTest, aHistoryFailureIsSaidAgainOnceTheRunIsOver) {
    Gate held;
    testsupport::RecordingServer platform([&](const httplib::Request& request, httplib::Response& response) {
        if (pageOf(request) == 2)
            held.wait();
        answerPage(request, response);
    });
    Session s(platform.baseUrl());
    {
        history::HistoryStore store;
        ASSERT_TRUE(store.open(history::historyFile(s.dir.path()), true).opened());
        ASSERT_TRUE(store.database().execute(
            "CREATE TRIGGER refusal BEFORE INSERT ON runs BEGIN SELECT RAISE(ABORT, 'no new runs'); END"));
    }
    s.session.startClicked();
    const std::string failure = text::gbk("采集记录写入失败：无法开始记录本次采集：no new runs");
    // Said while the run goes on (page 2 is held), with the timer set to say it again.
    ASSERT_TRUE(s.view.pumpUntil([&] {
        return std::find(s.view.status[0].begin(), s.view.status[0].end(), failure) != s.view.status[0].end();
    }));
    EXPECT_EQ(s.view.timers[Timer::HistoryAfterRun], windowcore::WindowSession::kAfterRunRetryMs);
    // While the run goes on, the timer waits.
    s.session.timerFired(Timer::HistoryAfterRun);
    EXPECT_EQ(s.view.timers.count(Timer::HistoryAfterRun), 1u);

    held.open();
    ASSERT_TRUE(s.runOver());
    EXPECT_EQ(s.view.statusNow(0), text::gbk("全部关键词采集完成！"));
    s.session.timerFired(Timer::HistoryAfterRun);
    EXPECT_EQ(s.view.statusNow(0), failure);
    EXPECT_EQ(s.view.timers.count(Timer::HistoryAfterRun), 0u);
}

TEST(WindowSessionTest, aStartWithoutAPlatformAddressSaysSoAndOpensTheSettings) {
    Session s("");
    s.session.startClicked();
    EXPECT_FALSE(s.session.running());
    EXPECT_EQ(s.view.statusNow(0), results::searchAddressMissingStatus());
    EXPECT_EQ(s.view.settingsAsked, 1);
    EXPECT_TRUE(s.view.startEnabled);
    EXPECT_FALSE(s.view.progressShown);

    Session noKeywords("http://127.0.0.1:9", "");
    noKeywords.session.fetchClicked();
    EXPECT_FALSE(noKeywords.session.fetching());
    EXPECT_EQ(noKeywords.view.statusNow(0), results::keywordAddressMissingStatus());
    EXPECT_EQ(noKeywords.view.settingsAsked, 1);
}

TEST(WindowSessionTest, theBoxesOfTheLastStartClickComeBackUnlessTheSettingsSayNo) {
    testsupport::RecordingServer platform(answerPage);
    testsupport::TempDir dir;
    const auto startOnce = [&](bool restore) {
        collector::CollectorState state;
        results::ColumnSnapshot snapshot;
        RecordingView view;
        windowcore::WindowSession session(view, state, snapshot, dir.path(),
                                          settings::Addresses{platform.baseUrl(), "http://127.0.0.1:9"});
        std::filesystem::create_directories(dir.path() / "data");
        settings::Settings values = session.currentSettings();
        values.window.restoreLastRun = restore;
        EXPECT_TRUE(settings::saveSettingsFile(settings::settingsFile(dir.path()), values));
        session.startUp(false);
        const std::string shown =
            view.box(Box::SearchKeywords) + "|" + view.box(Box::PriceHigh) + "|" + std::to_string(view.shopType);
        view.type(Box::SearchKeywords, text::gbk("女装"));
        view.type(Box::PriceHigh, "88");
        view.type(Box::PagesPerKeyword, "1");
        view.showShopType(2);
        session.startClicked();
        EXPECT_TRUE(view.pumpUntil([&] { return !session.running() && view.startEnabled; }));
        session.close();
        return shown;
    };
    const std::string initial =
        results::initialBoxText(Box::SearchKeywords) + "|" + results::initialBoxText(Box::PriceHigh) + "|0";
    EXPECT_EQ(startOnce(true), initial);
    EXPECT_EQ(startOnce(true), text::gbk("女装") + "|88|2");
    EXPECT_EQ(startOnce(false), initial);
}

} // namespace

namespace {

TEST(WindowSessionTest, aStartClickSendsTheCookieFilesCookiesAndABadFileKeepsTheRunFromStarting) {
    testsupport::RecordingServer platform(answerPage);
    Session s(platform.baseUrl());
    // A relative name is looked for in the data folder.
    const std::filesystem::path file = s.dir.path() / "data" / "cookies.txt";
    ASSERT_TRUE(os::writeWholeFile(file, "# Netscape HTTP Cookie File\n"
                                         "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tsecret-value-1\n"
                                         "other.example\tTRUE\t/\tFALSE\t0\telsewhere\tx\n"));
    settings::Settings values = s.session.currentSettings();
    values.identity.cookiesFile = "cookies.txt";
    values.identity.userAgent = "KestravaTest/1";
    s.session.applySettings(values);
    s.session.startClicked();
    ASSERT_TRUE(s.runOver());
    const std::vector<testsupport::RecordedRequest> requests = platform.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().cookieHeader, "session=secret-value-1");
    EXPECT_EQ(requests.front().userAgent, "KestravaTest/1");

    // A malformed line: status part 0 names the file and the line, never a value; nothing is sent.
    ASSERT_TRUE(os::writeWholeFile(file, "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tsecret-value-2\n"
                                         "127.0.0.1\tFALSE\t/\n"));
    s.session.startClicked();
    EXPECT_FALSE(s.session.running());
    EXPECT_TRUE(s.view.startEnabled);
    const std::string said = s.view.statusNow(0);
    EXPECT_NE(said.find("cookies.txt"), std::string::npos) << text::gbkToUtf8(said);
    EXPECT_NE(said.find(text::gbk("第2行")), std::string::npos) << text::gbkToUtf8(said);
    EXPECT_EQ(said.find("secret-value"), std::string::npos);
    EXPECT_EQ(platform.requests().size(), requests.size());
}

} // namespace

namespace {

TEST(WindowSessionTest, anotherRunHoldingTheHistorysLockKeepsAStartIdleAndSaysWho) {
    testsupport::RecordingServer platform(answerPage);
    Session s(platform.baseUrl());
    os::RunLock other;
    ASSERT_EQ(history::takeRunLock(other, s.dir.path(), "kestrava-collect"), os::RunLock::Outcome::Taken);
    s.session.startClicked();
    EXPECT_FALSE(s.session.running());
    EXPECT_TRUE(s.view.startEnabled);
    EXPECT_NE(s.view.statusNow(0).find("kestrava-collect"), std::string::npos) << text::gbkToUtf8(s.view.statusNow(0));
    EXPECT_TRUE(platform.requests().empty());

    // Free again: the window's run holds the lock while it goes, and gives it up at its end.
    other.release();
    s.session.startClicked();
    os::RunLock meanwhile;
    EXPECT_EQ(history::takeRunLock(meanwhile, s.dir.path(), "kestrava-collect", std::chrono::milliseconds(0)),
              os::RunLock::Outcome::Held);
    ASSERT_TRUE(s.runOver());
    EXPECT_FALSE(platform.requests().empty());
    EXPECT_TRUE(s.view.pumpUntil([&] {
        return history::takeRunLock(meanwhile, s.dir.path(), "kestrava-collect", std::chrono::milliseconds(0)) ==
               os::RunLock::Outcome::Taken;
    }));
}

// The posts' {关键词} is the keyword whose search found the row, as the run heard it; a new run
// forgets the last one's.
TEST(WindowSessionTest, thePostsKeywordIsTheOneThatFoundTheRow) {
    // One page a keyword; the second keyword's items are numbered from 101.
    testsupport::RecordingServer platform([](const httplib::Request& request, httplib::Response& response) {
        // The keyword as the platform reads it, in GBK or UTF-8.
        const std::string keyword = request.get_param_value("q");
        const bool second = keyword == text::gbk("女装") || keyword == "女装";
        response.set_content(testsupport::resultPage(2, 1, second ? 101 : 1), "application/json");
    });
    Session s(platform.baseUrl());
    ASSERT_TRUE(os::writeWholeFile(s.dir.path() / "data" / "templates.toml",
                                   "[templates.\"短\"]\ntext = \"{关键词}|{链接}\"\ndefault = true\n"));
    s.view.type(Box::SearchKeywords, text::gbk("男装\r\n女装"));
    s.view.type(Box::PagesPerKeyword, "1");
    s.session.startClicked();
    ASSERT_TRUE(s.runOver());
    ASSERT_EQ(s.view.rows.rowCount(), 4);
    const auto keywordOf = [&](const std::string& link) { return s.session.keywordOf(link); };
    const std::optional<std::string> posts =
        windowcore::postsToCopy(s.dir.path(), s.view, {0, 3}, &s.view.rows, keywordOf);
    ASSERT_TRUE(posts);
    const std::string lineEnd = posts::fileLineEnds() == posts::LineEnds::CrLf ? "\r\n" : "\n";
    EXPECT_EQ(*posts, text::gbk("男装|") + s.view.rows.cellText(0, results::kLinkColumn) + lineEnd + lineEnd +
                          text::gbk("女装|") + s.view.rows.cellText(3, results::kLinkColumn) + lineEnd);

    s.view.type(Box::SearchKeywords, text::gbk("连衣裙"));
    s.session.startClicked();
    ASSERT_TRUE(s.runOver());
    ASSERT_EQ(s.view.rows.rowCount(), 2);
    EXPECT_EQ(s.session.keywordOf(s.view.rows.cellText(0, results::kLinkColumn)), text::gbk("连衣裙"));
    EXPECT_EQ(s.session.keywordOf("http://item.example/101"), "");
}

} // namespace

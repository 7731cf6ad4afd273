// The history as both windows use it, over a real history file in a temporary program
// directory: runs heard as the collector reports them, the new links the recorder's answers
// bring to the window's thread, a recorded run loaded into the list, and why nothing is
// recorded.
#include "history/WindowRecording.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "collector/RunObserver.h"
#include "results/ColumnSnapshot.h"
#include "results/HeadlessWindow.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The window: a headless one, with the steps the recorder hands over kept until the test runs
// them, as a window's thread would.
class TestWindow : public history::WindowRecording::Window {
public:
    results::HeadlessWindow headless;
    bool running = false;
    std::set<std::string> newLinks;
    int answers = 0;
    // The run said loaded last, and its rows' keywords.
    std::int64_t loadedRun = 0;
    std::unordered_map<std::string, std::string> loadedKeywords;

    results::WindowPort& port() override { return headless; }
    bool collectionRunning() const override { return running; }
    void handOver(std::function<void()> step) override {
        {
            std::lock_guard lock(m_mutex);
            m_steps.push_back(std::move(step));
        }
        m_handedOver.notify_all();
    }
    void clearNewLinks() override { newLinks.clear(); }
    void addNewLinks(const std::vector<std::string>& links) override {
        ++answers;
        newLinks.insert(links.begin(), links.end());
    }
    void sayFailureAfterRun() override {}
    void runLoaded(std::int64_t run, std::unordered_map<std::string, std::string> keywordOfLink) override {
        loadedRun = run;
        loadedKeywords = std::move(keywordOfLink);
    }

    /// Runs what was handed over until `done` holds; false after ten seconds without it.
    bool runHandedOverUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            std::deque<std::function<void()>> steps;
            {
                std::unique_lock lock(m_mutex);
                if (!m_handedOver.wait_until(lock, giveUp, [this] { return !m_steps.empty(); }))
                    return false;
                steps.swap(m_steps);
            }
            for (auto& step : steps)
                step();
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_handedOver;
    std::deque<std::function<void()>> m_steps;
};

results::Row row(const std::string& id) {
    return {"", text::gbk("宝贝 ") + id, "1", "2", "3", "4", "5", "6", "7", "http://item/" + id};
}

// The row of item `id` as the history gives it back, found by `keyword`.
history::RecordedRow recorded(const std::string& id, const std::string& keyword) {
    history::RecordedRow out;
    out.cells = row(id);
    out.keyword = keyword;
    out.page = 1;
    return out;
}

// One keyword, one page of `rows`, as a collection run reports them.
void collect(history::WindowRecording& recording, const std::vector<results::Row>& rows) {
    collector::RunObserver& observer = *recording.observer();
    recording.runStarting();
    observer.keywordStarted(1, 1, "k");
    observer.rowsKept(1, rows);
    observer.runEnded(false);
}

class WindowRecordingTest : public ::testing::Test {
protected:
    WindowRecordingTest() { fs::create_directory(m_dir.path() / "data"); }

    testsupport::TempDir m_dir;
    TestWindow m_window;
};

TEST_F(WindowRecordingTest, AnswersBringTheLinksNoEarlierRunRecorded) {
    history::WindowRecording recording(m_window, m_dir.path());
    recording.applySettings({});
    ASSERT_TRUE(recording.recording()) << recording.problem();

    collect(recording, {row("a"), row("b")});
    ASSERT_TRUE(m_window.runHandedOverUntil([&] { return m_window.answers > 0; }));
    EXPECT_EQ(m_window.newLinks, (std::set<std::string>{"http://item/a", "http://item/b"}));

    // The next run starts with nothing new; of its links only c is.
    m_window.answers = 0;
    collect(recording, {row("b"), row("c")});
    EXPECT_TRUE(m_window.newLinks.empty());
    ASSERT_TRUE(m_window.runHandedOverUntil([&] { return m_window.answers > 0; }));
    EXPECT_EQ(m_window.newLinks, std::set<std::string>{"http://item/c"});
    EXPECT_TRUE(fs::is_regular_file(recording.file()));
}

TEST_F(WindowRecordingTest, ALoadedRunFillsTheListWithItsNewRowsButNotDuringARun) {
    history::WindowRecording recording(m_window, m_dir.path());
    recording.applySettings({});
    collect(recording, {row("a")});
    ASSERT_TRUE(m_window.runHandedOverUntil([&] { return m_window.answers == 1; }));
    collect(recording, {row("a"), row("b")});
    ASSERT_TRUE(m_window.runHandedOverUntil([&] { return m_window.answers == 2; }));

    results::ColumnSnapshot snapshot;
    m_window.running = true;
    EXPECT_FALSE(recording.loadRun(2, {recorded("x", "k")}, snapshot));
    EXPECT_EQ(m_window.headless.rows().rowCount(), 0);
    EXPECT_EQ(m_window.loadedRun, 0);

    m_window.running = false;
    m_window.newLinks = {"http://item/stale"};
    ASSERT_TRUE(
        recording.loadRun(2, {recorded("a", "k"), recorded("b", text::gbk("女装")), recorded("a", "j")}, snapshot));
    EXPECT_EQ(m_window.headless.rows().rowCount(), 3);
    EXPECT_EQ(snapshot.size(), 3);
    EXPECT_EQ(m_window.headless.statusText(1), text::gbk("共采集到：3件宝贝"));
    EXPECT_EQ(m_window.newLinks, std::set<std::string>{"http://item/b"});
    // The window hears which run it shows, and each link's keyword: the first row's.
    EXPECT_EQ(m_window.loadedRun, 2);
    EXPECT_EQ(m_window.loadedKeywords, (std::unordered_map<std::string, std::string>{
                                           {"http://item/a", "k"}, {"http://item/b", text::gbk("女装")}}));
}

TEST_F(WindowRecordingTest, SaysWhyNothingIsRecorded) {
    {
        history::WindowRecording recording(m_window, m_dir.path());
        recording.applySettings({.keep = false, .keepDays = 0});
        EXPECT_FALSE(recording.recording());
        EXPECT_EQ(recording.problem(), "设置中已关闭采集记录。");
        m_window.newLinks = {"http://item/stale"};
        collect(recording, {row("a")});
        EXPECT_TRUE(m_window.newLinks.empty());
    }
    EXPECT_FALSE(fs::exists(history::WindowRecording(m_window, m_dir.path()).file()));

    const fs::path elsewhere = m_dir.path() / "no data folder here";
    fs::create_directory(elsewhere);
    history::WindowRecording recording(m_window, elsewhere);
    recording.applySettings({});
    EXPECT_FALSE(recording.recording());
    EXPECT_EQ(recording.problem(), "不记录采集：文件夹 " + (elsewhere / "data").string() + " 不存在");
    // The folder made later is used by the next run.
    fs::create_directory(elsewhere / "data");
    collect(recording, {row("a")});
    EXPECT_TRUE(recording.recording());
    ASSERT_TRUE(m_window.runHandedOverUntil([&] { return !m_window.newLinks.empty(); }));
}

} // namespace

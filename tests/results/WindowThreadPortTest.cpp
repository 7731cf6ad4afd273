// The window's port is called from threads other than the window's.
// Test labels: threads
// The port both desktop windows build on, with a plain thread standing in for the window's
// event loop: what another thread's calls do, in which order and on which thread, how posted
// steps are held back, and what the shutdown releases.
#include "results/WindowThreadPort.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "results/RowStore.h"

namespace {

using namespace std::chrono_literals;

// An event loop on a thread of its own: runs what is posted to it, in order.
class EventLoop {
public:
    EventLoop() : m_thread([this] { loop(); }) {}
    ~EventLoop() {
        post({});
        m_thread.join();
    }
    void post(std::function<void()> event) {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(std::move(event));
        }
        m_wake.notify_one();
    }
    /// Runs `event` on the loop and waits for it.
    void run(const std::function<void()>& event) {
        // The promise lives as long as the posted event, which may finish after the wait.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        post([&event, done] {
            event();
            done->set_value();
        });
        finished.wait();
    }
    std::thread::id id() const { return m_thread.get_id(); }

private:
    void loop() {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_events.empty(); });
            std::function<void()> event = std::move(m_events.front());
            m_events.pop_front();
            lock.unlock();
            if (!event)
                return;
            event();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_events;
    std::thread m_thread; // last: it starts at once
};

// A window whose every display is a line in a log, kept on the window's thread.
class LoggingPort : public results::WindowThreadPort {
public:
    explicit LoggingPort(EventLoop& loop) : m_loop(loop) {}
    ~LoggingPort() override { beginShutdown(); }

    std::vector<std::string> log; // the window's thread's own
    bool wrongThread = false;

protected:
    bool onWindowThread() const override { return std::this_thread::get_id() == m_loop.id(); }
    void wakeWindowThread() override {
        m_loop.post([this] { runQueuedCalls(); });
    }
    std::string shownBoxText(results::Box) const override { return "shown"; }
    void showBoxText(results::Box, const std::string& text) override { note("box " + text); }
    int shownShopTypeSelection() const override { return 2; }
    void showStartButtonEnabled(bool enabled) override { note(enabled ? "enabled" : "disabled"); }
    void showStatusText(int part, const std::string& text, StatusPaint paint) override {
        note("status " + std::to_string(part) + " " + text + (paint == StatusPaint::Soon ? " soon" : " now"));
    }
    results::ResultsList& beginListStep() override {
        note("begin");
        return m_rows;
    }
    void endListStep(ListStep step) override { note(step == ListStep::AppendsMayWait ? "end, may wait" : "end"); }
    bool askForSaveFile(const std::filesystem::path& startFolder, std::filesystem::path& chosen) override {
        note("save dialog");
        chosen = startFolder / "links.txt";
        return true;
    }

private:
    void note(std::string line) {
        wrongThread = wrongThread || !onWindowThread();
        log.push_back(std::move(line));
    }

    EventLoop& m_loop;
    results::RowStore m_rows;
};

// Keeps the window's thread busy until released, as a handler that takes its time, and then
// runs `then` in the same handler.
class BusyWindow {
public:
    explicit BusyWindow(EventLoop& loop, std::function<void()> then = {}) {
        // The handler may start only after the test has released it and gone on.
        loop.post([released = m_release.get_future().share(), then = std::move(then)] {
            released.wait();
            if (then)
                then();
        });
    }
    void release() { m_release.set_value(); }

private:
    std::promise<void> m_release;
};

void waitForWaitingCalls(const results::WindowThreadPort& port, int calls) {
    while (port.waitingCalls() != calls)
        std::this_thread::sleep_for(1ms);
}

TEST(WindowThreadPort, AnotherThreadsCallsRunOnTheWindowsThreadInTheOrderMade) {
    EventLoop loop;
    LoggingPort port(loop);
    std::filesystem::path chosen;
    std::thread worker([&] {
        port.setBoxText(results::Box::SearchKeywords, "手机");
        port.setStartButtonEnabled(false);
        port.postListStep([&](results::ResultsList& list) {
            list.appendRow();
            port.setStatusText(1, "page");
        });
        port.setStatusText(0, "done");
        EXPECT_TRUE(port.withList([](results::ResultsList& list) { EXPECT_EQ(list.rowCount(), 1); }));
        EXPECT_TRUE(port.runSaveDialog("/start", chosen));
    });
    worker.join();
    loop.run([] {});

    const std::vector<std::string> expected = {"box 手机",      "disabled",          "begin", "status 1 page soon",
                                               "end, may wait", "status 0 done now", "begin", "end",
                                               "save dialog"};
    loop.run([&] {
        EXPECT_EQ(port.log, expected);
        EXPECT_FALSE(port.wrongThread);
    });
    EXPECT_EQ(chosen, std::filesystem::path("/start/links.txt"));
}

TEST(WindowThreadPort, ReadersAnswerTheRememberedCopiesWhileTheWindowIsBusy) {
    EventLoop loop;
    LoggingPort port(loop);
    loop.run([&] {
        port.rememberBox(results::Box::SearchKeywords, "连衣裙");
        port.rememberShopTypeSelection(1);
        // On the window's own thread the window itself answers.
        EXPECT_EQ(port.boxText(results::Box::SearchKeywords), "shown");
        EXPECT_EQ(port.shopTypeSelection(), 2);
    });
    BusyWindow busy(loop);
    EXPECT_EQ(port.boxText(results::Box::SearchKeywords), "连衣裙");
    EXPECT_EQ(port.boxText(results::Box::FilterKeywords), "");
    EXPECT_EQ(port.shopTypeSelection(), 1);
    busy.release();
}

TEST(WindowThreadPort, AStepPostedWhileAnotherIsOnItsWayWaitsForIt) {
    EventLoop loop;
    LoggingPort port(loop);
    BusyWindow busy(loop);
    std::atomic<int> posted{0};
    std::thread worker([&] {
        for (int step = 0; step < 3; ++step) {
            port.postListStep([](results::ResultsList& list) { list.appendRow(); });
            ++posted;
        }
    });
    // The first step is on its way; the second waits for it, however long the window is busy.
    waitForWaitingCalls(port, 1);
    EXPECT_EQ(posted.load(), results::WindowThreadPort::kMaxStepsInFlight);
    busy.release();
    worker.join();
    EXPECT_TRUE(port.withList([](results::ResultsList& list) { EXPECT_EQ(list.rowCount(), 3); }));
}

TEST(WindowThreadPort, TheShutdownReleasesWaitingCallersAndDropsWhatIsQueued) {
    EventLoop loop;
    LoggingPort port(loop);
    // The window closes in a handler that was busy while the calls came.
    BusyWindow busy(loop, [&] { port.beginShutdown(); });
    std::vector<std::thread> callers;
    callers.emplace_back([&] { port.setBoxText(results::Box::SearchKeywords, "never shown"); });
    callers.emplace_back([&] {
        std::filesystem::path chosen;
        EXPECT_FALSE(port.runSaveDialog("/start", chosen));
    });
    callers.emplace_back([&] { EXPECT_FALSE(port.withList([](results::ResultsList&) { ADD_FAILURE(); })); });
    waitForWaitingCalls(port, 3);

    busy.release();
    for (std::thread& caller : callers)
        caller.join();

    EXPECT_TRUE(port.stopRequested());
    EXPECT_FALSE(port.postListStep([](results::ResultsList&) { ADD_FAILURE(); }));
    EXPECT_EQ(port.boxText(results::Box::SearchKeywords), "");
    EXPECT_EQ(port.shopTypeSelection(), -1);
    loop.run([&] { EXPECT_TRUE(port.log.empty()); });
}

} // namespace

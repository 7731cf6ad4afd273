#include "collector/CollectionRun.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <system_error>
#include <vector>

#include "collector/Retries.h"
#include "collector/SearchQuery.h"
#include "os/WholeFile.h"
#include "results/WindowTexts.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "web/Transfer.h"

namespace collector {

using results::Box;

namespace {

std::string keywordStatusText(std::size_t number, const std::string& keyword) {
    return text::gbk("正在采集[高佣采集]任务的第[") + text::decimal(static_cast<long long>(number)) +
           text::gbk("]个关键词：") + keyword;
}

} // namespace

void forEachPage(int first, int last, const std::function<bool(int page)>& visit) {
    for (int page = first; page <= last && visit(page); ++page) {
        if (page == last)
            break;
    }
}

CollectionRun::CollectionRun(results::WindowPort& window, CollectorState& state, results::ColumnSnapshot& snapshot,
                             std::filesystem::path programDirectory, std::string searchBaseUrl)
    : m_window(window), m_state(state), m_snapshot(snapshot), m_programDirectory(std::move(programDirectory)) {
    m_nextConnection.searchBaseUrl = std::move(searchBaseUrl);
    // Without settings a run neither pauses nor retries.
    m_nextConnection.pace.retryWaitMs = 0;
}

CollectionRun::~CollectionRun() {
    stop();
}

void CollectionRun::start() {
    // One run at a time; the disabled button should make this unreachable.
    if (m_running)
        return;
    m_window.setStartButtonEnabled(false);
    // The previous worker, if any, has finished its last call on the window by now; once it
    // is joined, nothing else can be using the state this click resets.
    if (m_worker.joinable())
        m_worker.join();
    m_state.seenTitles.clear();
    // The keyword file is a record of the last search; a failed write does not stop the run.
    os::writeWholeFile(m_programDirectory / std::filesystem::path(u8"高佣搜索关键词.txt"),
                       m_window.boxText(Box::SearchKeywords));
    m_cancellation.reset();
    m_running = true;
    try {
        m_worker = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        markEnded();
        m_window.setStartButtonEnabled(true);
        m_window.setStatusText(0, text::gbk("采集任务启动失败！"));
    }
}

void CollectionRun::stop() {
    m_cancellation.cancel();
    if (m_worker.joinable())
        m_worker.join();
    markEnded();
}

void CollectionRun::cancel() {
    if (m_running)
        m_cancellation.cancel();
}

bool CollectionRun::running() const {
    return m_running;
}

bool CollectionRun::waitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_endMutex);
    return m_ended.wait_for(lock, limit, [this] { return !m_running; });
}

void CollectionRun::markEnded() {
    {
        std::lock_guard lock(m_endMutex);
        m_running = false;
    }
    m_ended.notify_all();
}

void CollectionRun::setObserver(RunObserver* observer) {
    m_observers.clear();
    addObserver(observer);
}

void CollectionRun::addObserver(RunObserver* observer) {
    if (observer != nullptr)
        m_observers.push_back(observer);
}

void CollectionRun::setConnection(std::string searchBaseUrl, const settings::Pace& pace, const settings::Proxy& proxy) {
    std::lock_guard lock(m_connectionMutex);
    m_nextConnection = {std::move(searchBaseUrl), pace, proxy};
}

bool CollectionRun::waitBeforeRequest(int milliseconds, WaitReason reason) {
    if (milliseconds <= 0)
        return !m_cancellation.cancelled();
    int lastShown = -1;
    auto tick = [&](std::chrono::milliseconds left) {
        const auto seconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
        if (seconds != lastShown) {
            for (RunObserver* observer : m_observers)
                observer->waiting(reason, seconds, lastShown < 0);
            lastShown = seconds;
        }
    };
    // Pauses shorter than a second between pages would only flicker in a progress display.
    const bool shown = !m_observers.empty() && milliseconds >= 1000;
    return m_cancellation.wait(
        std::chrono::milliseconds(milliseconds), [this] { return m_window.stopRequested(); },
        shown ? std::function<void(std::chrono::milliseconds)>(tick) : nullptr);
}

PageOutcome CollectionRun::fetchWithRetries(const SearchCriteria& criteria, int page, results::ShopType shopType,
                                            AfterRows afterRows, const RowsHeard& heard) {
    const settings::Pace& pace = m_connection.pace;
    auto pause = [&] {
        if (!m_requestMade)
            return 0;
        int milliseconds = pace.intervalMs;
        if (pace.jitterMs > 0)
            milliseconds += std::uniform_int_distribution<int>(0, pace.jitterMs)(m_random);
        return milliseconds;
    };
    PageOutcome outcome;
    std::string answer;
    std::optional<int> retryAfter;
    for (int retry = 0;; ++retry) {
        int waitMs = pause();
        WaitReason reason = WaitReason::Pause;
        if (retry > 0) {
            // A retry keeps at least the pace's pause too.
            waitMs = std::max(waitMs, retryWaitMs(pace, retry, retryAfter));
            reason = WaitReason::Retry;
        }
        if (!waitBeforeRequest(waitMs, reason)) {
            // Stopped before the request went out: as if it had been aborted in flight.
            outcome = PageOutcome{};
            outcome.failure = PageFailure::Aborted;
            outcome.retries = std::max(retry - 1, 0);
            answer.clear();
            break;
        }
        m_requestMade = true;
        std::string responseHeaders;
        outcome = PageOutcome{};
        answer = fetchAnswer(m_connection.searchBaseUrl, criteria, text::decimal(page), shopType, m_state, &outcome,
                             m_connection.proxy, &responseHeaders);
        outcome.retries = retry;
        for (RunObserver* observer : m_observers)
            observer->requestMade(page, outcome);
        if (retry >= pace.retries || !worthRetrying(outcome) || m_cancellation.cancelled() || m_window.stopRequested())
            break;
        retryAfter = retryAfterMs(responseHeaders);
    }
    return readAnswer(answer, outcome, m_window, m_state, m_snapshot, std::move(afterRows), heard);
}

void CollectionRun::work() {
    web::ScopedAbortFlag abortGuard(m_cancellation.flag());
    auto stopping = [this] { return m_cancellation.cancelled() || m_window.stopRequested(); };
    {
        std::lock_guard lock(m_connectionMutex);
        m_connection = m_nextConnection;
    }
    m_requestMade = false;
    // Everything the run changes in the window travels as list steps, in order, without the
    // worker waiting for the window to carry them out; the count is taken inside the step, so
    // it is the list's own count at that point even when a filter ran in between.
    const AfterRows showRowCount = [this](results::ResultsList& list) {
        m_window.setStatusText(1, results::collectedCountText(list.rowCount()));
    };
    auto showStatus = [this](int part, std::string status) {
        m_window.postListStep(
            [this, part, status = std::move(status)](results::ResultsList&) { m_window.setStatusText(part, status); });
    };

    // The list and the snapshot are emptied together, so a filter never sees them apart.
    m_window.postListStep([this](results::ResultsList& list) {
        list.deleteAllRows();
        m_snapshot.refresh(list);
    });
    const results::ShopType shopType = results::shopTypeOfSelection(m_window.shopTypeSelection());
    const std::vector<std::string> keywords = text::split(m_window.boxText(Box::SearchKeywords), "\r\n");

    auto fetch = [&](const std::string& keyword, int page, AfterRows afterRows) {
        RowsHeard heard;
        if (!m_observers.empty())
            heard = [this, page](const std::vector<results::Row>& rows) {
                for (RunObserver* observer : m_observers)
                    observer->rowsKept(page, rows);
            };
        const SearchCriteria criteria{keyword,
                                      m_window.boxText(Box::RateLow),
                                      m_window.boxText(Box::RateHigh),
                                      m_window.boxText(Box::MonthlySales),
                                      m_window.boxText(Box::PriceLow),
                                      m_window.boxText(Box::PriceHigh)};
        return fetchWithRetries(criteria, page, shopType, std::move(afterRows), heard);
    };
    auto pageFinished = [this](int page, int lastPage, const PageOutcome& outcome) {
        for (RunObserver* observer : m_observers)
            observer->pageFinished(page, lastPage, outcome);
    };

    for (std::size_t i = 0; i < keywords.size() && !stopping(); ++i) {
        const std::string& keyword = keywords[i];
        for (RunObserver* observer : m_observers)
            observer->keywordStarted(i + 1, keywords.size(), keyword);
        showStatus(0, keywordStatusText(i + 1, keyword));
        if (m_window.boxText(Box::PagesPerKeyword).empty()) {
            pageFinished(1, 1, fetch(keyword, 1, {}));
        } else {
            const PageOutcome first = fetch(keyword, 1, showRowCount);
            const int reported = text::toInteger(m_state.reportedPageCount);
            const int wanted = text::toInteger(m_window.boxText(Box::PagesPerKeyword));
            const int last = std::min(reported, wanted);
            pageFinished(1, std::max(last, 1), first);
            forEachPage(2, last, [&](int page) {
                if (stopping())
                    return false;
                pageFinished(page, last, fetch(keyword, page, showRowCount));
                return true;
            });
        }
        m_window.postListStep(showRowCount);
    }
    const bool stopped = stopping();
    for (RunObserver* observer : m_observers)
        observer->runEnded(stopped);
    if (stopped) {
        markEnded();
        return;
    }
    // The run ends in the same window step that enables the button: a start click handled on
    // the window's side sees either a disabled button or an ended run, never an enabled button
    // with a run still counted as active. Every earlier step of the run comes before it, and
    // the worker waits for this one, so the view is up to date when the run is over; after it
    // the worker makes no further call, so the next start click can wait for it to end.
    const bool ended = m_window.withList([this](results::ResultsList&) {
        markEnded();
        m_window.setStartButtonEnabled(true);
        m_window.setStatusText(0, text::gbk("全部关键词采集完成！"));
    });
    if (!ended)
        markEnded();
}

} // namespace collector

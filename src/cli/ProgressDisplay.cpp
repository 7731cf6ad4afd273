#include "cli/ProgressDisplay.h"

#include <cstdio>

#include "collector/RunProgress.h"

namespace cli {
namespace {

std::string waitText(const ProgressState& state) {
    return std::string(state.waitForRetry ? "  retrying in " : "  pausing ") + std::to_string(state.waitSeconds) + " s";
}

} // namespace

ProgressDisplay::ProgressDisplay(std::FILE* stream, bool terminal)
    : m_stream(stream), m_terminal(terminal), m_started(std::chrono::steady_clock::now()) {}

// Needs no lock, as m_started is set only in the constructor; so it can run both before report
// locks the mutex and, through barText, while it is held.
std::string ProgressDisplay::elapsed() const {
    return collector::clockText(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_started));
}

std::string ProgressDisplay::barText() const {
    constexpr int kWidth = 20;
    const collector::RunPosition& position = m_state.position;
    const double done = collector::doneShare(position);
    const int filled = static_cast<int>(done * kWidth + 0.5);
    std::string bar = "[";
    for (int i = 0; i < kWidth; ++i)
        bar += i < filled ? '#' : '-';
    bar += "] keyword " + std::to_string(position.keywordNumber) + "/" + std::to_string(position.keywordCount);
    bar += "  page " + std::to_string(collector::shownPage(position)) + "/" +
           (position.lastPage > 0 ? std::to_string(position.lastPage) : std::string("?"));
    bar += "  " + std::to_string(m_state.rows) + " rows  " + elapsed();
    if (m_state.waitSeconds > 0)
        bar += waitText(m_state);
    return bar;
}

void ProgressDisplay::clearBar() {
    if (m_barShown) {
        // The carriage return goes back to the first column and the escape sequence erases to the
        // end of the line, so a shorter bar leaves no remains of a longer one.
        std::fputs("\r\033[K", m_stream);
        m_barShown = false;
    }
}

void ProgressDisplay::drawBar() {
    if (m_finished || m_state.position.keywordNumber == 0)
        return;
    std::fputs("\r\033[K", m_stream);
    std::fputs(barText().c_str(), m_stream);
    std::fflush(m_stream);
    m_barShown = true;
}

void ProgressDisplay::line(const std::string& text) {
    std::lock_guard lock(m_mutex);
    if (m_stream == nullptr)
        return;
    clearBar();
    std::fputs(text.c_str(), m_stream);
    std::fputc('\n', m_stream);
    if (m_terminal)
        drawBar();
    std::fflush(m_stream);
}

void ProgressDisplay::update(const ProgressState& state) {
    // Page 0: a keyword has begun, and its status line says so.
    if (state.position.page == 0)
        report(state, {});
    else
        report(state, "keyword " + std::to_string(state.position.keywordNumber) + "/" +
                          std::to_string(state.position.keywordCount) + " page " + std::to_string(state.position.page) +
                          "/" + std::to_string(state.position.lastPage) + ": " + std::to_string(state.rows) +
                          " rows, " + elapsed());
}

void ProgressDisplay::waiting(const ProgressState& state, bool begins) {
    if (begins)
        report(state, "keyword " + std::to_string(state.position.keywordNumber) + "/" +
                          std::to_string(state.position.keywordCount) + ":" + waitText(state) + ", " + elapsed());
    else
        report(state, {});
}

void ProgressDisplay::report(const ProgressState& state, const std::string& plainLine) {
    std::lock_guard lock(m_mutex);
    m_state = state;
    if (m_finished || m_stream == nullptr)
        return;
    if (m_terminal) {
        drawBar();
        return;
    }
    if (plainLine.empty())
        return;
    std::fputs((plainLine + "\n").c_str(), m_stream);
    std::fflush(m_stream);
}

void ProgressDisplay::tick() {
    std::lock_guard lock(m_mutex);
    if (m_stream != nullptr && m_terminal && m_barShown)
        drawBar();
}

void ProgressDisplay::finish() {
    std::lock_guard lock(m_mutex);
    m_finished = true;
    if (m_stream == nullptr)
        return;
    clearBar();
    std::fflush(m_stream);
}

} // namespace cli

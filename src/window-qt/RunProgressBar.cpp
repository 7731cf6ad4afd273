/*
 * Shows a collection run's progress by polling: the tracker attached to the run gathers its
 * position, and a repeating timer reads that position, turning it into a bar value and a text. A
 * run begins with runStarting, and the timer's own tick notices the end and hides the bar.
 */
#include "window-qt/RunProgressBar.h"

#include "window-qt/CoreText.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace app {
namespace {

constexpr int kSteps = 1000; // the bar's range: tenths of a percent
constexpr int kRedrawMs = 250;
constexpr int kWidth = 420;

} // namespace

RunProgressBar::RunProgressBar(std::function<bool()> runActive, QWidget* parent)
    : QProgressBar(parent), m_runActive(std::move(runActive)) {
    setObjectName(QStringLiteral("runProgress"));
    setRange(0, kSteps);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setFixedWidth(kWidth);
    hide();
    m_redraw.setInterval(kRedrawMs);
    connect(&m_redraw, &QTimer::timeout, this, &RunProgressBar::refresh);
}

QSize RunProgressBar::sizeHint() const {
    return {kWidth, QProgressBar::sizeHint().height()};
}

void RunProgressBar::runStarting() {
    m_tracker.reset();
    m_clock.start();
    setValue(0);
    // Sets the opening text here because the timer's first tick comes only after 250 ms.
    setFormat(progressText({}, 0));
    show();
    m_redraw.start();
}

void RunProgressBar::runOver() {
    m_redraw.stop();
    hide();
}

QString RunProgressBar::progressText(const collector::RunPosition& position, qint64 elapsedMs) {
    return fromCoreText(collector::progressText(position, std::chrono::milliseconds(elapsedMs)));
}

void RunProgressBar::refresh() {
    // The tracker hears the end first; the run counts as over in the window's last step of it.
    if (m_tracker.ended() || !m_runActive()) {
        runOver();
        return;
    }
    const collector::RunPosition position = m_tracker.position();
    // A share of 0.2746 gives 274.6 and rounds to step 275 of 1000.
    setValue(static_cast<int>(std::lround(collector::doneShare(position) * kSteps)));
    setFormat(progressText(position, m_clock.elapsed()));
}

} // namespace app

#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QProgressBar>
#include <QSize>
#include <QString>
#include <QTimer>

#include "collector/RunProgress.h"

namespace app {

/// The progress of a collection run, for the menu bar's corner: how much of the run is done,
/// keyword i of n, page p of the keyword's last, the time since the start click and an estimate
/// of the time left. Shown from the start click until the run ends, however it ends. It hears
/// the run through observer() and redraws itself a few times a second on the window's thread.
class RunProgressBar : public QProgressBar {
    Q_OBJECT

public:
    /// `runActive` answers whether the run is still going (read on the window's thread).
    RunProgressBar(std::function<bool()> runActive, QWidget* parent = nullptr);

    /// The observer to attach to the run.
    collector::RunObserver* observer() { return &m_tracker; }

    /// Before the run's worker starts: forgets the last run, starts the clock, shows the bar.
    void runStarting();
    /// Hides the bar and stops redrawing it.
    void runOver();

    /// The bar's text for `position` after `elapsedMs`, for example
    /// "关键词 2/5  第 3/10 页  已用 0:42  剩余约 1:15".
    static QString progressText(const collector::RunPosition& position, qint64 elapsedMs);

    /// Wide enough for the longest text; the menu bar places its corner widget by this.
    QSize sizeHint() const override;

private:
    void refresh();

    std::function<bool()> m_runActive;
    collector::RunProgressTracker m_tracker;
    QElapsedTimer m_clock;
    QTimer m_redraw;
};

} // namespace app

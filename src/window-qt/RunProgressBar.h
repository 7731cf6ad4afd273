#pragma once

#include <QProgressBar>
#include <QSize>
#include <QString>

#include "collector/RunProgress.h"

namespace qtwindow {

/// The progress of a collection run, for the menu bar's corner: how much of the run is done,
/// keyword i of n, page p of the keyword's last, the time since the start click and an estimate
/// of the time left. Shown from the start click until the run ends, however it ends; the window
/// session says when and what (windowcore::WindowSession).
class RunProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit RunProgressBar(QWidget* parent = nullptr);

    /// Shows the bar with `doneShare` (0 to 1) of the run done and `text` on it.
    void showProgress(double doneShare, const QString& text);
    /// Hides the bar.
    void runOver();

    /// The bar's text for `position` after `elapsedMs`, for example
    /// "关键词 2/5  第 3/10 页  已用 0:42  剩余约 1:15".
    static QString progressText(const collector::RunPosition& position, qint64 elapsedMs);

    /// Wide enough for the longest text; the menu bar places its corner widget by this.
    QSize sizeHint() const override;
};

} // namespace qtwindow

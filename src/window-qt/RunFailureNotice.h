#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "collector/RunCounts.h"

class QMessageBox;
class QWidget;

namespace app {

/// Tells the user, once a collection run has ended with pages that failed, how many failed and
/// why, with the first reason of each cause (collector::pageFailureLines, in Chinese), in a notice box beside the
/// window that blocks nothing: the status bar keeps its texts, and without this a run the platform refused would read
/// as a run that found nothing. A run without failures shows nothing; neither does a run that ended because the window
/// is closing.
class RunFailureNotice : public QObject {
    Q_OBJECT

public:
    /// The notice belongs to `window`; `windowClosing` answers, on the window's thread,
    /// whether the window is closing.
    RunFailureNotice(QWidget& window, std::function<bool()> windowClosing, QObject* parent = nullptr);
    ~RunFailureNotice() override;

    /// The observer to attach to the run; it counts the pages and hands the run's end to the
    /// window's thread.
    collector::RunObserver* observer();

    /// Before the run's worker starts: forgets the last run's counts and puts its notice away.
    void runStarting();

    /// The notice box, null until a run first needed it; it stays, hidden, between notices.
    QMessageBox* notice() const { return m_notice; }

private:
    /// Centred over the window as the layout says (windowcore::kNoticePlacement).
    void place();
    class Listener;

    /// On the window's thread, after the run has ended.
    void runEnded();

    QWidget& m_window;
    std::function<bool()> m_windowClosing;
    std::unique_ptr<Listener> m_listener;
    QMessageBox* m_notice = nullptr;
};

} // namespace app

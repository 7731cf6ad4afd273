#pragma once

#include <string>
#include <vector>

#include <QObject>

class QMessageBox;
class QWidget;

namespace qtwindow {

/// Tells the user, once a collection run has ended with pages that failed, how many failed and
/// why, with the first reason of each cause (collector::pageFailureLines, in Chinese), in a notice box beside the
/// window that blocks nothing: the status bar keeps its texts, and without this a run the platform refused would read
/// as a run that found nothing. When it shows is the window session's decision.
class RunFailureNotice : public QObject {
    Q_OBJECT

public:
    /// The notice belongs to `window`.
    explicit RunFailureNotice(QWidget& window, QObject* parent = nullptr);
    ~RunFailureNotice() override;

    /// Shows the notice with these lines (GBK), one under the other.
    void show(const std::vector<std::string>& lines);
    /// Puts the notice away.
    void hide();

    /// The notice box, null until a run first needed it; it stays, hidden, between notices.
    QMessageBox* notice() const { return m_notice; }

private:
    /// Centred over the window as the layout says (windowcore::kNoticePlacement).
    void place();

    QWidget& m_window;
    QMessageBox* m_notice = nullptr;
};

} // namespace qtwindow

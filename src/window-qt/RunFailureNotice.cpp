#include "window-qt/RunFailureNotice.h"

#include <string>
#include <utility>
#include <vector>

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "window-qt/CoreText.h"
#include "window-qt/QueuedCall.h"
#include "results/WindowTexts.h"
#include "window-core/WindowLayout.h"

namespace app {

// Counts the run's pages on its worker and hands the end over to the window's thread; the
// queued call dies with the notice's owner if the window goes first.
class RunFailureNotice::Listener : public collector::RunCounter {
public:
    explicit Listener(RunFailureNotice& owner) : m_owner(owner) {}

    void runEnded(bool stopped) override {
        static_cast<void>(stopped);
        postQueuedCall(&m_owner, [owner = &m_owner] { owner->runEnded(); });
    }

private:
    RunFailureNotice& m_owner;
};

RunFailureNotice::RunFailureNotice(QWidget& window, std::function<bool()> windowClosing, QObject* parent)
    : QObject(parent), m_window(window), m_windowClosing(std::move(windowClosing)),
      m_listener(std::make_unique<Listener>(*this)) {}

RunFailureNotice::~RunFailureNotice() = default;

collector::RunObserver* RunFailureNotice::observer() {
    return m_listener.get();
}

void RunFailureNotice::runStarting() {
    m_listener->reset();
    if (m_notice != nullptr)
        m_notice->hide();
}

void RunFailureNotice::place() {
    // As the layout places it: centred over the window, on the work area of its screen.
    const QRect window = m_window.frameGeometry();
    const QScreen* screen = m_window.screen();
    const QRect work = screen != nullptr ? screen->availableGeometry() : QRect();
    const windowcore::Rect at = windowcore::centredOver(
        {window.x(), window.y(), window.width(), window.height()}, m_notice->frameGeometry().width(),
        m_notice->frameGeometry().height(), {work.x(), work.y(), work.width(), work.height()});
    m_notice->move(at.left, at.top);
}

void RunFailureNotice::runEnded() {
    // A box opened while the window closes would outlive it and keep the program running.
    if (m_windowClosing())
        return;
    const std::vector<std::string> lines = collector::pageFailureLines(m_listener->counts());
    if (lines.empty())
        return;
    QString text;
    for (const std::string& line : lines)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + fromCoreText(line);
    if (m_notice == nullptr) {
        m_notice =
            new QMessageBox(windowcore::kNoticePlacement.warningIcon ? QMessageBox::Warning : QMessageBox::NoIcon,
                            QStringLiteral("Kestrava"), QString(), QMessageBox::Ok, &m_window);
        m_notice->setObjectName(QStringLiteral("runFailureNotice"));
        m_notice->button(QMessageBox::Ok)->setText(fromCoreText(results::okButtonCaption()));
        m_notice->setTextFormat(Qt::PlainText);
        // Beside the window, not in its way: it neither blocks the window nor takes its focus.
        m_notice->setWindowModality(Qt::NonModal);
        m_notice->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    m_notice->setText(text);
    // Placed once shown, when the box has taken its size for the text.
    m_notice->show();
    place();
}

} // namespace app

#include "window-qt/StatusBar.h"

#include <QLabel>
#include <QTimer>

#include "window-qt/CoreText.h"
#include "results/WindowTexts.h"
#include "window-core/WindowLayout.h"

namespace qtwindow {

StatusBar::StatusBar(QWidget* parent) : QWidget(parent), m_showWaiting(new QTimer(this)) {
    m_showWaiting->setSingleShot(true);
    connect(m_showWaiting, &QTimer::timeout, this, [this] { showWaitingTexts(); });
    int left = 0;
    for (int part = 0; part < kPartCount; ++part) {
        auto* label = new QLabel(fromCoreText(results::initialStatusText(part)), this);
        label->setObjectName(QStringLiteral("statusPart%1").arg(part));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setIndent(3);
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(left, 0, windowcore::kStatusPartEdges[static_cast<std::size_t>(part)] - left, kHeight);
        left = windowcore::kStatusPartEdges[static_cast<std::size_t>(part)];
        m_parts[static_cast<std::size_t>(part)] = label;
    }
}

void StatusBar::setPartText(int part, const QString& text, Paint paint) {
    QLabel* label = partLabel(part);
    if (!label)
        return;
    auto& waiting = m_waiting[static_cast<std::size_t>(part)];
    if (paint == Paint::Soon) {
        // A run sets its texts page by page, faster than anyone reads them; painting each one
        // would cost the window's thread more than the page itself.
        waiting = text;
        const qint64 since = m_sinceShown.isValid() ? m_sinceShown.elapsed() : kSoonMs;
        if (since >= kSoonMs)
            showWaitingTexts();
        else if (!m_showWaiting->isActive())
            m_showWaiting->start(static_cast<int>(kSoonMs - since));
        return;
    }
    waiting.reset();
    showWaitingTexts();
    label->setText(text);
    showWholeTextWhenCut(part);
    // Paint now: a handler may keep the UI thread busy before the event loop gets its turn.
    if (label->isVisible())
        label->repaint();
}

QString StatusBar::partText(int part) const {
    const QLabel* label = partLabel(part);
    if (!label)
        return QString();
    const auto& waiting = m_waiting[static_cast<std::size_t>(part)];
    return waiting ? *waiting : label->text();
}

void StatusBar::showWaitingTexts() {
    m_showWaiting->stop();
    m_sinceShown.start();
    for (int part = 0; part < kPartCount; ++part) {
        auto& waiting = m_waiting[static_cast<std::size_t>(part)];
        if (waiting) {
            partLabel(part)->setText(*waiting);
            waiting.reset();
            showWholeTextWhenCut(part);
        }
    }
}

void StatusBar::showWholeTextWhenCut(int part) {
    if (part != 0)
        return;
    QLabel* label = partLabel(part);
    const bool cut =
        label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width() - label->indent();
    label->setToolTip(cut ? label->text() : QString());
}

QLabel* StatusBar::partLabel(int part) const {
    return part >= 0 && part < kPartCount ? m_parts[static_cast<std::size_t>(part)] : nullptr;
}

} // namespace qtwindow

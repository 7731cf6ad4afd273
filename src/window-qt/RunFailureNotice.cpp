#include "window-qt/RunFailureNotice.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "window-qt/CoreText.h"
#include "results/WindowTexts.h"
#include "window-core/WindowLayout.h"

namespace qtwindow {

RunFailureNotice::RunFailureNotice(QWidget& window, QObject* parent) : QObject(parent), m_window(window) {}

RunFailureNotice::~RunFailureNotice() = default;

void RunFailureNotice::hide() {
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

void RunFailureNotice::show(const std::vector<std::string>& lines) {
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

} // namespace qtwindow

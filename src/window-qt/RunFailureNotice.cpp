#include "window-qt/RunFailureNotice.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "window-qt/CoreText.h"
#include "collector/RunCounts.h"

namespace app {

RunFailureNotice::RunFailureNotice(QWidget& window, QObject* parent) : QObject(parent), m_window(window) {}

RunFailureNotice::~RunFailureNotice() = default;

void RunFailureNotice::hide() {
    if (m_notice != nullptr)
        m_notice->hide();
}

void RunFailureNotice::show(const std::vector<std::string>& lines) {
    QString text;
    for (const std::string& line : lines)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + fromCoreText(line);
    if (m_notice == nullptr) {
        m_notice =
            new QMessageBox(QMessageBox::Warning, QStringLiteral("Kestrava"), QString(), QMessageBox::Ok, &m_window);
        m_notice->setObjectName(QStringLiteral("runFailureNotice"));
        m_notice->setTextFormat(Qt::PlainText);
        m_notice->button(QMessageBox::Ok)->setText(fromCoreText(collector::pageFailureNoticeButton()));
        // Beside the window, not in its way: it neither blocks the window nor takes its focus.
        m_notice->setWindowModality(Qt::NonModal);
        m_notice->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    m_notice->setText(text);
    m_notice->show();
}

} // namespace app

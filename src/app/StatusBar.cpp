#include "app/StatusBar.h"

#include <QLabel>

namespace app {

namespace {

constexpr int kRightEdges[StatusBar::kPartCount] = {400, 1150, 1250};
const char* const kInitialTexts[StatusBar::kPartCount] = {"无任务", "未采集到宝贝", "当前版本"};

} // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    int left = 0;
    for (int part = 0; part < kPartCount; ++part) {
        auto* label = new QLabel(QString::fromUtf8(kInitialTexts[part]), this);
        label->setObjectName(QStringLiteral("statusPart%1").arg(part));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setIndent(3);
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(left, 0, kRightEdges[part] - left, kHeight);
        left = kRightEdges[part];
        m_parts[static_cast<std::size_t>(part)] = label;
    }
}

void StatusBar::setPartText(int part, const QString& text) {
    QLabel* label = partLabel(part);
    if (!label)
        return;
    label->setText(text);
    // Paint now: a handler may keep the UI thread busy before the event loop gets its turn.
    if (label->isVisible())
        label->repaint();
}

QString StatusBar::partText(int part) const {
    const QLabel* label = partLabel(part);
    return label ? label->text() : QString();
}

QLabel* StatusBar::partLabel(int part) const {
    return part >= 0 && part < kPartCount ? m_parts[static_cast<std::size_t>(part)] : nullptr;
}

} // namespace app

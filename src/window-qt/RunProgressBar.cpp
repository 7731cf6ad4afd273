#include "window-qt/RunProgressBar.h"

#include "window-qt/CoreText.h"
#include "window-core/WindowSession.h"

#include <chrono>
#include <cmath>

namespace qtwindow {
namespace {

constexpr int kSteps = 1000; // the bar's range: tenths of a percent
constexpr int kWidth = windowcore::WindowSession::kProgressWidth;

} // namespace

RunProgressBar::RunProgressBar(QWidget* parent) : QProgressBar(parent) {
    setObjectName(QStringLiteral("runProgress"));
    setRange(0, kSteps);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setFixedWidth(kWidth);
    hide();
}

QSize RunProgressBar::sizeHint() const {
    return {kWidth, QProgressBar::sizeHint().height()};
}

void RunProgressBar::showProgress(double doneShare, const QString& text) {
    setValue(static_cast<int>(std::lround(doneShare * kSteps)));
    setFormat(text);
    show();
}

void RunProgressBar::runOver() {
    hide();
}

QString RunProgressBar::progressText(const collector::RunPosition& position, qint64 elapsedMs) {
    return fromCoreText(collector::progressText(position, std::chrono::milliseconds(elapsedMs)));
}

} // namespace qtwindow

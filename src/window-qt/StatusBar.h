#pragma once

#include <array>
#include <optional>

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include "results/WindowPort.h"

class QLabel;
class QTimer;

namespace qtwindow {

/// The status bar 状态条1: three sunken parts whose right edges lie at 400, 1150 and 1250
/// pixels from its left edge (a part reaching past the window is cut off). Status part 0 shows its whole
/// text as a tooltip while the field cuts it.
class StatusBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPartCount = results::kStatusPartCount;
    static constexpr int kHeight = 22;

    /// How soon a new text is painted.
    enum class Paint {
        Now,  ///< painted before setPartText returns, for handlers that keep the thread busy
        Soon, ///< painted at most kSoonMs after the last text was shown, when the event loop runs
    };
    static constexpr int kSoonMs = 100;

    explicit StatusBar(QWidget* parent = nullptr);

    /// Replaces the text of `part`; any other part index changes nothing. A text painted now
    /// also shows every text still waiting, so the parts never show texts out of order.
    void setPartText(int part, const QString& text, Paint paint = Paint::Now);
    /// The text of `part` as last set, shown or still waiting; the empty text for any other index.
    QString partText(int part) const;
    /// The field that shows `part`; null for any other index.
    QLabel* partLabel(int part) const;

private:
    // Puts every waiting text into its field.
    void showWaitingTexts();
    // Status part 0's whole text as its tooltip while the field cuts it, no tooltip otherwise.
    void showWholeTextWhenCut(int part);

    std::array<QLabel*, kPartCount> m_parts{};
    std::array<std::optional<QString>, kPartCount> m_waiting{};
    QTimer* m_showWaiting = nullptr;
    QElapsedTimer m_sinceShown;
};

} // namespace qtwindow

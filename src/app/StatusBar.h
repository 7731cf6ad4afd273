#pragma once

#include <array>

#include <QString>
#include <QWidget>

class QLabel;

namespace app {

/// The status bar 状态条1: three sunken parts whose right edges lie at 400, 1150 and 1250
/// pixels from its left edge (a part reaching past the window is cut off).
class StatusBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPartCount = 3;
    static constexpr int kHeight = 22;

    explicit StatusBar(QWidget* parent = nullptr);

    /// Replaces the text of `part` and shows it at once; any other part index changes nothing.
    void setPartText(int part, const QString& text);
    /// The text of `part`; the empty text for any other index.
    QString partText(int part) const;
    /// The field that shows `part`; null for any other index.
    QLabel* partLabel(int part) const;

private:
    std::array<QLabel*, kPartCount> m_parts{};
};

} // namespace app

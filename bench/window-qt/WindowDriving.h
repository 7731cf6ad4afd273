#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QObject>
#include <QPushButton>

// Driving the real window in the benchmarks as a user does: clicks queued as input, and a run
// waited for until 开始采集 is enabled again.
namespace benchwindow {

/// Quits a local event loop when the watched button becomes enabled.
class EnabledWatcher : public QObject {
public:
    EnabledWatcher(QPushButton* button, QEventLoop& loop) : m_button(button), m_loop(loop) {
        button->installEventFilter(this);
    }
    ~EnabledWatcher() override { m_button->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_button && event->type() == QEvent::EnabledChange && m_button->isEnabled())
            m_loop.quit();
        return false;
    }

private:
    QPushButton* m_button;
    QEventLoop& m_loop;
};

/// A click as the window receives input: press and release queued behind whatever is waiting.
inline void postClick(QPushButton* button) {
    const QPointF inside(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(inside);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, inside, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, inside, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

} // namespace benchwindow

#include "window-qt/QueuedCall.h"

#include <mutex>
#include <utility>

namespace qtwindow {

void postQueuedCall(QObject* receiver, std::function<void()> call) {
    // Qt's event queue hands the call over under a lock that ThreadSanitizer cannot see (Qt is
    // not built for it). Holding this mutex while the call is posted, and taking it before the
    // call runs, makes that handover visible to the tool too.
    static std::mutex handover;
    std::lock_guard posting(handover);
    QMetaObject::invokeMethod(
        receiver,
        [call = std::move(call)] {
            { std::lock_guard taking(handover); }
            call();
        },
        Qt::QueuedConnection);
}

} // namespace qtwindow

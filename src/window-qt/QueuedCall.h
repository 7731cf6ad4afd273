#pragma once

#include <functional>

#include <QObject>

namespace qtwindow {

/// Runs `call` on `receiver`'s thread once its event loop comes round; the call is dropped if
/// `receiver` is destroyed first. Safe from any thread.
void postQueuedCall(QObject* receiver, std::function<void()> call);

} // namespace qtwindow

#pragma once

#include "collector/CollectorState.h"
#include "results/ColumnSnapshot.h"

namespace qtwindow {

/// The process-wide values: created at start-up before the window, released after the message
/// loop (once no collection run uses them any more), never saved.
struct AppState {
    results::ColumnSnapshot snapshot;
    collector::CollectorState collector;
};

} // namespace qtwindow

#pragma once

namespace history {

/// The [history] settings: whether runs are recorded, and after how many days a run is
/// pruned (0 keeps every run).
struct HistorySettings {
    bool keep = true;
    int keepDays = 0;
};

} // namespace history

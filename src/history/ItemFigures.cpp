#include "history/ItemFigures.h"

#include <optional>

#include "text/GbkText.h"

namespace history {
namespace {

// The lower of a kept lowest 单价 and a new cell, among cells that read as numbers.
std::string lowerPrice(const std::string& lowest, const std::string& price) {
    const std::optional<double> now = alerts::cellNumber(price);
    if (!now)
        return lowest;
    const std::optional<double> kept = alerts::cellNumber(lowest);
    return !kept || text::isBelow(*now, *kept) ? price : lowest;
}

} // namespace

bool ItemFigures::advance(std::int64_t run, std::int64_t startedMs, const alerts::Figures& now) {
    if (run <= lastRun)
        return false;
    previousRun = lastRun;
    previousMs = lastMs;
    previous = std::move(last);
    previousLowestPrice = lowestPrice;
    lastRun = run;
    lastMs = startedMs;
    last = now;
    lowestPrice = lowerPrice(lowestPrice, now.price);
    return true;
}

alerts::ItemPast ItemFigures::pastBefore(std::int64_t run) const {
    alerts::ItemPast past;
    const bool lastIsThisRun = lastRun >= run;
    const std::int64_t before = lastIsThisRun ? previousRun : lastRun;
    if (before == 0 || (lastIsThisRun && lastRun > run))
        return past; // nothing before it, or only newer runs are known
    past.recorded = true;
    past.last = lastIsThisRun ? previous : last;
    past.lastRecorded = static_cast<std::time_t>((lastIsThisRun ? previousMs : lastMs) / 1000);
    past.lowestPrice = lastIsThisRun ? previousLowestPrice : lowestPrice;
    return past;
}

} // namespace history

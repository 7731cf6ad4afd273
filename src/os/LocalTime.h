#pragma once

#include <ctime>

// The system's reading of a moment in the local time zone.
namespace os {

/// The local calendar date and time of `seconds` since 1970 (UTC), as the system's time zone
/// settings give it. Thread-safe. A moment the system cannot convert gives zero fields where
/// it wrote none.
std::tm localTime(std::time_t seconds);

} // namespace os

#include "os/LocalTime.h"

namespace os {

std::tm localTime(std::time_t seconds) {
    std::tm fields{};
    // The thread-safe form: the plain localtime shares one buffer between threads.
    localtime_r(&seconds, &fields);
    return fields;
}

} // namespace os

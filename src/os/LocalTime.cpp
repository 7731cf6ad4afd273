#include "os/LocalTime.h"

namespace os {

std::tm localTime(std::time_t seconds) {
    std::tm fields{};
    // The thread-safe forms: the plain localtime shares one buffer between threads.
#ifdef _WIN32
    localtime_s(&fields, &seconds);
#else
    localtime_r(&seconds, &fields);
#endif
    return fields;
}

} // namespace os

#include "support/Environment.h"

#include <cstdlib>
#include <ctime>

namespace testsupport {

void setEnvironmentVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
    _tzset(); // the C runtime reads TZ only then
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

void unsetEnvironmentVariable(const std::string& name) {
#ifdef _WIN32
    // An empty value removes the variable.
    _putenv_s(name.c_str(), "");
    _tzset();
#else
    ::unsetenv(name.c_str());
#endif
}

} // namespace testsupport

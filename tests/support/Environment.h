#pragma once

#include <string>

namespace testsupport {

/// Sets an environment variable of the process (POSIX setenv, Windows _putenv_s).
void setEnvironmentVariable(const std::string& name, const std::string& value);

/// Removes an environment variable of the process.
void unsetEnvironmentVariable(const std::string& name);

} // namespace testsupport

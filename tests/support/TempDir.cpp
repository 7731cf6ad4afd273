/*
 * Makes a uniquely named directory on construction and deletes it on destruction.
 */
#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace testsupport {
namespace {

int processId() {
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

} // namespace

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The process id separates test programs running side by side, and the counter separates
    // objects made within one clock tick.
    m_path = std::filesystem::temp_directory_path() / ("kestrava-test-" + std::to_string(processId()) + "-" +
                                                       std::to_string(stamp) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken rights away from the directory, which would block the removal. Errors
    // are dropped because a destructor must not throw.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace testsupport

#include "os/WholeFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace os {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Exclusive creation fails only when the name is taken; a few fresh names are plenty.
constexpr int kTemporaryNameAttempts = 64;

std::uint64_t mixBits(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

std::uint64_t processNumber() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<std::uint64_t>(getpid());
#endif
}

// A temporary name beside `target`. The name only has to be unlikely to be taken: the file is
// created exclusively, so a name another writer holds is never shared, just skipped.
fs::path temporaryName(const fs::path& target) {
    static std::atomic<std::uint64_t> counter{0};
    const auto clock = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::uint64_t value = mixBits(clock ^ mixBits(processNumber()) ^ mixBits(++counter));
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string suffix = ".part-";
    for (int shift = 60; shift >= 0; shift -= 4)
        suffix += kDigits[(value >> shift) & 0xF];
    fs::path temporary = target;
    temporary += suffix;
    return temporary;
}

// A file too large to hold in memory is one that cannot be read.
template <typename Read> FileRead readGuarded(Read read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    FileRead result;
    result.outcome = FileRead::Outcome::Unreadable;
    return result;
}

#ifdef _WIN32

FileRead readOpenFile(HANDLE file) {
    FileRead result;
    result.outcome = FileRead::Outcome::Unreadable;
    if (GetFileType(file) != FILE_TYPE_DISK)
        return result;
    std::string bytes;
    char buffer[kReadChunk];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, static_cast<DWORD>(sizeof buffer), &got, nullptr))
            return result;
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    result.outcome = FileRead::Outcome::Read;
    result.bytes = std::move(bytes);
    return result;
}

FileRead readFileOnce(const fs::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        FileRead result;
        result.outcome = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                             ? FileRead::Outcome::Missing
                             : FileRead::Outcome::Unreadable;
        return result;
    }
    FileRead result = readGuarded([&] { return readOpenFile(file); });
    CloseHandle(file);
    return result;
}

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool writeFileOnce(const fs::path& path, std::string_view bytes) {
    fs::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporaryName(path);
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool written = writeAll(file, bytes) && FlushFileBuffers(file);
    const bool closed = CloseHandle(file) != 0;
    // MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk.
    if (written && closed &&
        MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

#else

FileRead readOpenFile(int descriptor) {
    FileRead result;
    result.outcome = FileRead::Outcome::Unreadable;
    struct stat status {};
    // Only a regular file has a whole content: a folder cannot be read, and a device or a pipe
    // might never end.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return result;
    std::string bytes;
    if (status.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return result;
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    result.outcome = FileRead::Outcome::Read;
    result.bytes = std::move(bytes);
    return result;
}

FileRead readFileOnce(const fs::path& path) {
    // Not blocking: a pipe without a writer would otherwise hold the open for ever.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        FileRead result;
        result.outcome = errno == ENOENT ? FileRead::Outcome::Missing : FileRead::Outcome::Unreadable;
        return result;
    }
    FileRead result = readGuarded([&] { return readOpenFile(descriptor); });
    ::close(descriptor);
    return result;
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool syncData(int descriptor) {
    while (::fsync(descriptor) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Makes the rename itself survive a power cut. The new content is already in place when this
// fails (some file systems cannot sync a folder), so a failure here is not the write's.
void syncFolder(const fs::path& folder) {
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    syncData(descriptor);
    ::close(descriptor);
}

// A target that is not a regular file (a terminal, /dev/null, a pipe such as /dev/stdout or a
// shell's >(...)) is written into as it is: renaming over it would put a plain file in the
// place of the device or pipe. Not blocking: a pipe without a reader fails instead of hanging.
bool writeIntoSpecialFile(const fs::path& path, std::string_view bytes) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // Back to blocking writes: a pipe that is full waits for its reader.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    const bool written = writeAll(descriptor, bytes);
    return ::close(descriptor) == 0 && written;
}

bool writeFileOnce(const fs::path& requested, std::string_view bytes) {
    struct stat target {};
    fs::path path = requested;
    if (::stat(requested.c_str(), &target) == 0) {
        if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode))
            return writeIntoSpecialFile(requested, bytes);
        // Through a symbolic link the file it names is replaced, and the link stays.
        struct stat link {};
        if (::lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            std::error_code unresolved;
            path = fs::canonical(requested, unresolved);
            if (unresolved)
                return false;
        }
    }
    fs::path temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && descriptor < 0; ++attempt) {
        temporary = temporaryName(path);
        // 0666 less the umask, as for any new file the user makes.
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return false;
    }
    if (descriptor < 0)
        return false;
    const bool written = writeAll(descriptor, bytes) && syncData(descriptor);
    const bool closed = ::close(descriptor) == 0;
    if (written && closed && ::rename(temporary.c_str(), path.c_str()) == 0) {
        syncFolder(path.parent_path());
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
}

#endif

} // namespace

FileRead readFile(const fs::path& path) {
    return readGuarded([&] { return readFileOnce(path); });
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    FileRead read = readFile(path);
    if (read.outcome != FileRead::Outcome::Read)
        return std::nullopt;
    return std::move(read.bytes);
}

bool writeWholeFile(const fs::path& path, std::string_view bytes) {
    try {
        return writeFileOnce(path, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace os

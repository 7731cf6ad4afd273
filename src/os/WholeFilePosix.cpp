#include "os/WholeFileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// Whole files through the POSIX file calls, for every build but Windows'.
namespace os::detail {

namespace fs = std::filesystem;

namespace {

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

} // namespace

std::uint64_t processNumber() {
    return static_cast<std::uint64_t>(getpid());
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

} // namespace os::detail

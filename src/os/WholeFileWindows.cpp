/*
 * Reads a file in chunks until its end, and replaces one by writing a temporary file beside it and
 * renaming that over the target. The order in writing matters: the content is flushed, the handle
 * closed, and only then the rename made, so the target is not touched before the new bytes are
 * complete. A failure at one of these steps deletes the temporary file and answers false.
 */
#include "os/WholeFileAccess.h"

#include <string>

#include <windows.h>

// Whole files through the wide-character file API, for the Windows build.
namespace os::detail {

namespace fs = std::filesystem;

namespace {

FileRead readOpenFile(HANDLE file) {
    FileRead result;
    result.outcome = FileRead::Outcome::Unreadable;
    // A pipe or console might never end, so only a disk file is read; the outcome stays Unreadable
    // until the end is reached.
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

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so large content goes in pieces of at most 1 GiB: 2.5
        // GiB needs at least three calls.
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

std::uint64_t processNumber() {
    return GetCurrentProcessId();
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
    // Exhausted memory is caught inside readGuarded, so the handle is closed on that path too.
    FileRead result = readGuarded([&] { return readOpenFile(file); });
    CloseHandle(file);
    return result;
}

bool writeFileOnce(const fs::path& path, std::string_view bytes) {
    fs::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporaryName(path);
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a taken name is worth another try; a different error, such as a missing folder,
        // would come back with a fresh name.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool written = writeAll(file, bytes) && FlushFileBuffers(file);
    // The handle was opened without sharing, so the rename below would fail while it is still
    // open.
    const bool closed = CloseHandle(file) != 0;
    // MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk.
    if (written && closed &&
        MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

} // namespace os::detail

/*
 * Reads a file as raw bytes in one pass, and replaces one by filling a numbered sibling file and
 * renaming it over the target.
 */
#include "platform/WholeFile.h"

#include <atomic>
#include <fstream>
#include <system_error>

namespace platform {

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    // Shared by all threads of the process, so two of them writing list.txt at once get
    // list.txt.part1 and list.txt.part2.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = path;
    temporary += ".part" + std::to_string(++counter);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out now, so that a full disk shows in the test below, before the
        // target is touched.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
        // Closed before the rename, because closing can still fail and Windows may refuse to
        // rename an open file.
        out.close();
        if (out.fail()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

} // namespace platform

// Standard output on Windows: the C runtime's text mode would turn every LF into CR LF, so
// the bytes go out in binary mode, and the mode is put back for the texts that follow.
#include "cli/StandardOutput.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace cli {

bool writeStandardOutput(std::string_view bytes) {
    std::fflush(stdout);
    const int descriptor = _fileno(stdout);
    const int previousMode = _setmode(descriptor, _O_BINARY);
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    const bool flushed = std::fflush(stdout) == 0;
    if (previousMode != -1)
        _setmode(descriptor, previousMode);
    return flushed && written == bytes.size();
}

} // namespace cli

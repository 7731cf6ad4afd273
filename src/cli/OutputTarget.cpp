#include "cli/OutputTarget.h"

#include <filesystem>
#include <random>

#include "cli/CommandLineText.h"
#include "cli/Console.h"
#include "cli/OutputCheck.h"
#include "cli/StandardOutput.h"
#include "cli/WorkbookOutput.h"
#include "os/WholeFile.h"

namespace cli {

namespace fs = std::filesystem;

bool isStandardOutput(const std::string& name) {
    return name == "-";
}

std::string shownOutputName(const std::string& name) {
    return isStandardOutput(name) ? "standard output" : name;
}

std::string outputProblem(const std::string& name, bool binary) {
    if (isStandardOutput(name))
        return binary && isTerminal(stdout)
                   ? "standard output is a terminal; send it to a file or a program (> rows.xlsx) or name a file"
                   : std::string();
    const std::string reason = unwritableReason(argumentPath(name));
    return reason.empty() ? std::string() : "cannot write " + name + ": " + reason;
}

bool writeOutput(const std::string& name, const std::string& bytes) {
    if (isStandardOutput(name))
        return writeStandardOutput(bytes);
    return os::writeWholeFile(argumentPath(name), bytes);
}

bool writeWorkbookOutput(const results::ResultsList& list, const std::string& name) {
    if (!isStandardOutput(name))
        return writeWorkbook(list, argumentPath(name));
    // The workbook library writes files only: the workbook is made in a file of its own and
    // its bytes copied out.
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    if (error)
        return false;
    const fs::path file = folder / ("kestrava-collect-" + std::to_string(std::random_device{}()) + ".xlsx");
    bool written = false;
    if (writeWorkbook(list, file)) {
        const std::optional<std::string> bytes = os::readWholeFile(file);
        written = bytes && writeStandardOutput(*bytes);
    }
    fs::remove(file, error);
    return written;
}

} // namespace cli

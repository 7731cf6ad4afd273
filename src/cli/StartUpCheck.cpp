#include "cli/StartUpCheck.h"

#include <string>

#include "cli/ExitStatus.h"
#include "text/StartUpRefusal.h"

namespace cli {

std::optional<int> refuseToStart(std::FILE* errors, std::string_view gbkConverterName) {
    const std::string problem = text::gbkConversionProblem(gbkConverterName);
    if (problem.empty())
        return std::nullopt;
    std::fprintf(errors, "%s\n", text::startUpRefusalLine("kestrava-collect", problem).c_str());
    return kExitUsage;
}

} // namespace cli

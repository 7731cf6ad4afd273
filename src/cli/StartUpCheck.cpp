#include "cli/StartUpCheck.h"

#include <string>

#include "cli/ExitStatus.h"

namespace cli {

std::optional<int> refuseToStart(std::FILE* errors, std::string_view gbkConverterName) {
    const std::string problem = text::gbkConversionProblem(gbkConverterName);
    if (problem.empty())
        return std::nullopt;
    std::fprintf(errors, "kestrava-collect: cannot start: %s, so every Chinese text would turn into \"?\"\n",
                 problem.c_str());
    return kExitUsage;
}

} // namespace cli

#include "window-qt/StartUpCheck.h"

#include <cstdio>
#include <string>

#include <QMessageBox>

#include "text/StartUpRefusal.h"

namespace qtwindow {

std::optional<int> refuseToStart(std::string_view gbkConverterName) {
    const std::string problem = text::gbkConversionProblem(gbkConverterName);
    if (problem.empty())
        return std::nullopt;
    std::fprintf(stderr, "%s\n", text::startUpRefusalLine("kestrava", problem).c_str());
    // Straight from UTF-8: the GBK conversion of the core is what is missing.
    QMessageBox::critical(nullptr, QStringLiteral("Kestrava"), QString::fromUtf8(text::startUpRefusalBoxText(problem)));
    return text::kExitCannotStart;
}

} // namespace qtwindow

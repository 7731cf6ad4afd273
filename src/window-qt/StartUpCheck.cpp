#include "window-qt/StartUpCheck.h"

#include <cstdio>
#include <string>

#include <QMessageBox>

namespace qtwindow {

std::optional<int> refuseToStart(std::string_view gbkConverterName) {
    const std::string problem = text::gbkConversionProblem(gbkConverterName);
    if (problem.empty())
        return std::nullopt;
    std::fprintf(stderr, "kestrava: cannot start: %s, so every Chinese text would turn into \"?\"\n", problem.c_str());
    // Straight from UTF-8: the GBK conversion of the core is what is missing.
    QMessageBox::critical(nullptr, QStringLiteral("Kestrava"),
                          QStringLiteral("无法启动：本系统不能转换GBK文字，所有中文都会变成“?”。\n\n") +
                              QString::fromUtf8(problem));
    return kExitCannotStart;
}

} // namespace qtwindow

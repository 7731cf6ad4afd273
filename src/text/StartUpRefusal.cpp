/*
 * Words a refused start twice, as a plain-English line and a Chinese box text, around the caller's
 * problem.
 */
#include "text/StartUpRefusal.h"

namespace text {

std::string startUpRefusalLine(std::string_view program, std::string_view problem) {
    std::string line(program);
    line += ": cannot start: ";
    line += problem;
    line += ", so every Chinese text would turn into \"?\"";
    return line;
}

std::string startUpRefusalBoxText(std::string_view problem) {
    // Not passed through gbk(), which needs the very conversion reported missing here.
    std::string box = "无法启动：本系统不能转换GBK文字，所有中文都会变成“?”。\n\n";
    box += problem;
    return box;
}

} // namespace text

/*
 * Builds the status texts for start-up and settings problems. The combined text collects the
 * message of each problem present, in a fixed order, and joins them into one line, so several
 * problems can share one status part.
 */
#include "listtools/StartUpStatus.h"

#include <vector>

#include "listtools/FilterKeywords.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace listtools {

std::string settingsProblemStatus(const settings::FileProblem& problem) {
    std::string status = text::gbk("设置文件有误：");
    // A line of 0 or below means no line is known, and the text leaves it out.
    if (problem.line > 0)
        status += text::gbk("第") + text::decimal(problem.line) + text::gbk("行");
    if (!problem.key.empty())
        status += " " + problem.key;
    // This colon closes the line and key part. With neither, the reason follows the prefix
    // directly, which already ends in a colon.
    if (problem.line > 0 || !problem.key.empty())
        status += text::gbk("：");
    return status + problem.reason + text::gbk("；本次使用默认设置");
}

std::string userFolderUnavailableStatus() {
    return text::gbk("无法创建用户数据文件夹，文件将无法保存！");
}

std::string settingsNotSavedStatus() {
    return text::gbk("设置文件保存失败！新设置只用于本次运行");
}

std::string startUpProblemStatus(const std::optional<settings::FileProblem>& settingsProblem,
                                 bool userFolderUnavailable, bool keywordFileUnreadable) {
    std::vector<std::string> problems;
    if (settingsProblem)
        problems.push_back(settingsProblemStatus(*settingsProblem));
    if (userFolderUnavailable)
        problems.push_back(userFolderUnavailableStatus());
    if (keywordFileUnreadable)
        problems.push_back(unreadableFileStatus());
    std::string joined;
    for (const std::string& problem : problems)
        joined += (joined.empty() ? std::string() : text::gbk("；")) + problem;
    return joined;
}

} // namespace listtools

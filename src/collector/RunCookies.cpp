#include "collector/RunCookies.h"

#include <chrono>

#include "collector/SearchQuery.h"
#include "os/PathText.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "web/CookieFile.h"

namespace collector {
namespace fs = std::filesystem;

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

RunCookies prepareRunCookies(const settings::Identity& identity, const std::string& searchBase,
                             const fs::path& programDirectory, std::int64_t now) {
    RunCookies prepared;
    if (identity.cookiesFile.empty())
        return prepared;
    const std::string utf8Name = text::gbkToUtf8(identity.cookiesFile);
    fs::path file(std::u8string(utf8Name.begin(), utf8Name.end()));
    if (file.is_relative())
        file = os::dataFolder(programDirectory) / file;
    const std::string shownName = text::utf8ToGbk(os::utf8Path(file));
    // A browser's export is a few kilobytes; anything near this is no cookie file.
    std::error_code error;
    if (fs::is_regular_file(file, error) && fs::file_size(file, error) > kMaxCookieFileBytes && !error) {
        prepared.problem = CookieFileProblem{shownName, 0, text::gbk("文件过大（超过16 MiB）")};
        return prepared;
    }
    const os::FileRead read = os::readFile(file);
    if (read.outcome != os::FileRead::Outcome::Read) {
        prepared.problem = CookieFileProblem{shownName, 0,
                                             read.outcome == os::FileRead::Outcome::Missing ? text::gbk("文件不存在")
                                                                                            : text::gbk("无法读取")};
        return prepared;
    }
    const web::CookieFileReading reading = web::readCookieFile(read.bytes);
    if (!reading.ok()) {
        prepared.problem = CookieFileProblem{shownName, reading.problemLine, reading.problem};
        return prepared;
    }
    // The cookies go with the address the run's requests go to, whatever their query.
    const std::string address = searchAddress(searchBase, {}, "1", results::ShopType::All, "0");
    prepared.cookieText = web::cookieTextFor(reading.cookies, address, now);
    return prepared;
}

RunCookies prepareRunCookies(const settings::Settings& values, const fs::path& programDirectory) {
    return prepareRunCookies(values.identity, values.platform.searchBase, programDirectory);
}

std::string refusalText(const CookieFileProblem& problem) {
    std::string where = text::gbk("Cookie文件无法使用：") + problem.file;
    if (problem.line > 0)
        where += text::gbk("，第") + text::decimal(problem.line) + text::gbk("行");
    return where + text::gbk("：") + problem.reason;
}

void applyRunIdentity(CollectorState& state, const settings::Identity& identity, const RunCookies& cookies) {
    state.http->setUserAgent(identity.userAgent);
    if (cookies.cookieText)
        state.searchCookies = *cookies.cookieText;
}

} // namespace collector

#include "listtools/FilterKeywords.h"

#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace listtools {

std::filesystem::path filterKeywordFile(const std::filesystem::path& programDirectory) {
    return os::dataFolder(programDirectory) / "filtration.ini";
}

LoadOutcome loadFilterKeywords(results::WindowPort& window, const std::filesystem::path& programDirectory) {
    const os::FileRead file = os::readFile(filterKeywordFile(programDirectory));
    const bool read = file.outcome == os::FileRead::Outcome::Read;
    window.setBoxText(results::Box::FilterKeywords, read ? text::cutAtNul(file.bytes) : std::string());
    if (read)
        return LoadOutcome::Loaded;
    return file.outcome == os::FileRead::Outcome::Missing ? LoadOutcome::NoFile : LoadOutcome::Unreadable;
}

std::string unreadableFileStatus() {
    return text::gbk("过滤关键词文件无法读取，过滤关键词为空！");
}

int countFilterKeywords(const std::string& keywordList) {
    return static_cast<int>(text::split(keywordList, "|").size());
}

std::string filterKeywordUrl(const std::string& baseUrl) {
    return baseUrl + "/keywords/guolv.txt";
}

void beginFilterKeywordFetch(results::WindowPort& window) {
    window.setStatusText(0, text::gbk("正在获取过滤关键词，请稍候......"));
}

web::PlainGetResult downloadFilterKeywords(const std::string& baseUrl, const settings::Proxy& proxy) {
    return web::plainGet(filterKeywordUrl(baseUrl), proxy);
}

FetchOutcome finishFilterKeywordFetch(results::WindowPort& window, const std::filesystem::path& programDirectory,
                                      const web::PlainGetResult& answer) {
    if (!answer.ok) {
        // An empty body from a failed request is no keyword list: keep the one we have
        // rather than overwrite it (and the file) with nothing.
        window.setStatusText(0, text::gbk("获取过滤关键词失败！"));
        window.setStatusText(1, text::gbk("过滤关键词未更改"));
        return FetchOutcome::RequestFailed;
    }
    // The list goes to the file as the server sent it, not as read back from the box, so
    // line breaks and bytes the box cannot show survive unchanged.
    const std::string keywordList = text::cutAtNul(answer.body);
    window.setBoxText(results::Box::FilterKeywords, keywordList);
    // The box keeps the fetched list even when the file cannot take it: it is in use until
    // the program ends, and the user learns that the next start will not have it.
    const bool saved = os::writeWholeFile(filterKeywordFile(programDirectory), keywordList);
    const int count = countFilterKeywords(keywordList);
    window.setStatusText(0, saved ? text::gbk("获取过滤关键词完成！") : text::gbk("获取过滤关键词完成，但未能保存！"));
    window.setStatusText(1, text::gbk("共获取到：") + text::decimal(count) + text::gbk("个过滤关键词！"));
    return saved ? FetchOutcome::Stored : FetchOutcome::NotSaved;
}

FetchOutcome fetchFilterKeywords(results::WindowPort& window, const std::filesystem::path& programDirectory,
                                 const std::string& baseUrl, const settings::Proxy& proxy) {
    beginFilterKeywordFetch(window);
    return finishFilterKeywordFetch(window, programDirectory, downloadFilterKeywords(baseUrl, proxy));
}

} // namespace listtools

#include "listtools/FilterKeywords.h"

#include "platform/WholeFile.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace listtools {

std::filesystem::path filterKeywordFile(const std::filesystem::path& programDirectory) {
    return programDirectory / "data" / "filtration.ini";
}

void loadFilterKeywords(results::WindowPort& window, const std::filesystem::path& programDirectory) {
    const std::optional<std::string> bytes = platform::readWholeFile(filterKeywordFile(programDirectory));
    window.setBoxText(results::Box::FilterKeywords, bytes ? text::cutAtNul(*bytes) : std::string());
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

void finishFilterKeywordFetch(results::WindowPort& window, const std::filesystem::path& programDirectory,
                              const web::PlainGetResult& answer) {
    if (!answer.ok) {
        // An empty body from a failed request is no keyword list: keep the one we have
        // rather than overwrite it (and the file) with nothing.
        window.setStatusText(0, text::gbk("获取过滤关键词失败！"));
        window.setStatusText(1, text::gbk("过滤关键词未更改"));
        return;
    }
    // The list goes to the file as the server sent it, not as read back from the box, so
    // line breaks and bytes the box cannot show survive unchanged.
    const std::string keywordList = text::cutAtNul(answer.body);
    window.setBoxText(results::Box::FilterKeywords, keywordList);
    platform::writeWholeFile(filterKeywordFile(programDirectory), keywordList);
    const int count = countFilterKeywords(keywordList);
    window.setStatusText(0, text::gbk("获取过滤关键词完成！"));
    window.setStatusText(1, text::gbk("共获取到：") + text::decimal(count) + text::gbk("个过滤关键词！"));
}

void fetchFilterKeywords(results::WindowPort& window, const std::filesystem::path& programDirectory,
                         const std::string& baseUrl, const settings::Proxy& proxy) {
    beginFilterKeywordFetch(window);
    finishFilterKeywordFetch(window, programDirectory, downloadFilterKeywords(baseUrl, proxy));
}

} // namespace listtools

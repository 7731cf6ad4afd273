/*
 * Sorts out which links of a run are new, from flags that say for each link whether an earlier run
 * recorded it, and words write failures in GBK for the status bar.
 */
#include "history/NewLinks.h"

#include "history/HistoryStore.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace history {

std::vector<std::string> newLinksOf(KnownLinks answer) {
    std::vector<std::string> fresh;
    // The shorter list ends the loop, so a link without a flag is not taken for new.
    for (std::size_t i = 0; i < answer.links.size() && i < answer.known.size(); ++i)
        if (!answer.known[i])
            fresh.push_back(std::move(answer.links[i]));
    return fresh;
}

std::vector<std::string> newLinksOfRecordedRun(const std::filesystem::path& file, std::int64_t run,
                                               const std::vector<std::string_view>& links) {
    std::vector<std::string> fresh;
    HistoryStore reader;
    // A file of an older layout is refused here rather than upgraded, and then no link counts as
    // new.
    if (!reader.open(file, false, OlderFiles::Refuse).opened())
        return fresh;
    if (const auto known = reader.knownLinks(links, run, 0))
        for (std::size_t i = 0; i < links.size() && i < known->size(); ++i)
            if (!(*known)[i])
                fresh.emplace_back(links[i]);
    return fresh;
}

std::string writeFailureStatus(const std::vector<std::string>& failures) {
    std::string said = text::gbk("采集记录写入失败：");
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (i > 0)
            said += text::gbk("；");
        said += text::utf8ToGbk(failures[i]);
    }
    return said;
}

} // namespace history

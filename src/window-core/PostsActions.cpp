#include "window-core/PostsActions.h"

#include <chrono>
#include <ctime>
#include <system_error>

#include "history/HistoryStore.h"
#include "history/RunAlertRules.h"
#include "os/WholeFile.h"
#include "posts/PostsExport.h"
#include "posts/TemplateFile.h"
#include "text/Codepage.h"

namespace windowcore {

namespace {

// The posts of `rows` (every row when empty) through `chosen`, from `list` or else the window's,
// or nothing when the list is gone; `links` gets the links of the rows posted.
std::optional<std::string> renderPosts(results::WindowPort& window, const results::ResultsList* list,
                                       const posts::PostTemplate& chosen, const std::vector<int>& rows,
                                       const posts::KeywordOfLink& keywordOf, std::vector<std::string>& links) {
    std::optional<std::string> text;
    const auto render = [&](const results::ResultsList& from) {
        text = posts::postsOfRows(from, rows, chosen, keywordOf, posts::postDate(std::time(nullptr)),
                                  posts::fileLineEnds());
        const auto take = [&](int row) {
            if (row >= 0 && row < from.rowCount())
                if (std::string link = from.cellText(row, results::kLinkColumn); !link.empty())
                    links.push_back(std::move(link));
        };
        if (rows.empty())
            for (int row = 0; row < from.rowCount(); ++row)
                take(row);
        for (const int row : rows)
            take(row);
    };
    if (list)
        render(*list);
    else if (!window.withList(render))
        return std::nullopt;
    return text;
}

} // namespace

void markPosted(const std::filesystem::path& programDirectory, const std::vector<std::string>& links,
                history::PostedHow how) {
    const std::filesystem::path file = history::historyFile(programDirectory);
    std::error_code error;
    if (links.empty() || !std::filesystem::is_regular_file(file, error))
        return;
    history::HistoryStore store;
    if (!store.open(file, false).opened())
        return;
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    store.markPosted(links, how, now.count());
}

std::optional<posts::PostTemplate> templateInUse(const std::filesystem::path& programDirectory,
                                                 results::WindowPort& window) {
    // Read at every use: a template saved in the editor counts from the next copy on.
    const std::filesystem::path file = posts::templatesFile(programDirectory);
    posts::TemplateChoice choice = posts::chooseTemplate(file, posts::readTemplateFile(file), {});
    if (!choice.chosen)
        window.setStatusText(0, choice.problem);
    return std::move(choice.chosen);
}

std::optional<std::string> postsToCopy(const std::filesystem::path& programDirectory, results::WindowPort& window,
                                       const std::vector<int>& selectedRows, const results::ResultsList* list,
                                       const posts::KeywordOfLink& keywordOf) {
    // No rows stand for every row below; a copy with nothing selected copies nothing.
    if (selectedRows.empty())
        return std::nullopt;
    const std::optional<posts::PostTemplate> chosen = templateInUse(programDirectory, window);
    if (!chosen)
        return std::nullopt;
    std::vector<std::string> links;
    std::optional<std::string> text = renderPosts(window, list, *chosen, selectedRows, keywordOf, links);
    if (text)
        markPosted(programDirectory, links, history::PostedHow::Copied);
    return text;
}

void exportPosts(SaveFlow& flow, SaveDialogView& dialog, results::WindowPort& window,
                 const std::filesystem::path& programDirectory, const std::vector<int>& selectedRows,
                 const results::ResultsList* list, const posts::KeywordOfLink& keywordOf) {
    const std::optional<std::filesystem::path> chosen = flow.ask(dialog, exportStartFolder(programDirectory));
    if (!chosen)
        return;
    const std::optional<posts::PostTemplate> postTemplate = templateInUse(programDirectory, window);
    if (!postTemplate)
        return;
    std::vector<std::string> links;
    const std::optional<std::string> text = renderPosts(window, list, *postTemplate, selectedRows, keywordOf, links);
    if (!text)
        return;
    const bool written = os::writeWholeFile(*chosen, posts::postsFileBytes(*text, postsEncoding(flow.confirmedType())));
    if (written)
        markPosted(programDirectory, links, history::PostedHow::Exported);
    window.setStatusText(0, written ? postsExportedStatus() : postsExportFailedStatus());
}

const std::string& postsExportedStatus() {
    static const std::string said = text::gbk("导出文案成功！");
    return said;
}

const std::string& postsExportFailedStatus() {
    static const std::string said = text::gbk("导出文案失败！");
    return said;
}

} // namespace windowcore

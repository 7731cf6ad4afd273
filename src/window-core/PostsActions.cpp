#include "window-core/PostsActions.h"

#include <ctime>

#include "os/WholeFile.h"
#include "posts/PostsExport.h"
#include "posts/TemplateFile.h"
#include "text/Codepage.h"

namespace windowcore {

namespace {

// The posts of `rows` (every row when empty) through `chosen`, from `list` or else the window's,
// or nothing when the list is gone.
std::optional<std::string> renderPosts(results::WindowPort& window, const results::ResultsList* list,
                                       const posts::PostTemplate& chosen, const std::vector<int>& rows) {
    std::optional<std::string> text;
    // The window knows no keyword per row: {关键词} stays empty there.
    const auto render = [&](const results::ResultsList& from) {
        text = posts::postsOfRows(from, rows, chosen, {}, posts::postDate(std::time(nullptr)), posts::fileLineEnds());
    };
    if (list)
        render(*list);
    else if (!window.withList(render))
        return std::nullopt;
    return text;
}

} // namespace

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
                                       const std::vector<int>& selectedRows, const results::ResultsList* list) {
    // No rows stand for every row below; a copy with nothing selected copies nothing.
    if (selectedRows.empty())
        return std::nullopt;
    const std::optional<posts::PostTemplate> chosen = templateInUse(programDirectory, window);
    if (!chosen)
        return std::nullopt;
    return renderPosts(window, list, *chosen, selectedRows);
}

void exportPosts(SaveFlow& flow, SaveDialogView& dialog, results::WindowPort& window,
                 const std::filesystem::path& programDirectory, const std::vector<int>& selectedRows,
                 const results::ResultsList* list) {
    const std::optional<std::filesystem::path> chosen = flow.ask(dialog, exportStartFolder(programDirectory));
    if (!chosen)
        return;
    const std::optional<posts::PostTemplate> postTemplate = templateInUse(programDirectory, window);
    if (!postTemplate)
        return;
    const std::optional<std::string> text = renderPosts(window, list, *postTemplate, selectedRows);
    if (!text)
        return;
    const bool written = os::writeWholeFile(*chosen, posts::postsFileBytes(*text, postsEncoding(flow.confirmedType())));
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

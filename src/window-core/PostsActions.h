#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "history/RunAlertRules.h"
#include "posts/PostText.h"
#include "posts/PostsExport.h"
#include "results/ResultsList.h"
#include "results/WindowPort.h"
#include "window-core/SaveFlows.h"

// The results list's posts, for both windows: 复制为文案 and 导出文案…, each through the
// templates file's default template (the built-in one without a file or a default). The items
// copied or written are marked posted in the program's history (data/history.sqlite) when there
// is one.
namespace windowcore {

/// The template the window's posts use: the templates file's default (the built-in one without a
/// file or a default). Nothing when the file has a problem: status part 0 of `window` says it.
std::optional<posts::PostTemplate> templateInUse(const std::filesystem::path& programDirectory,
                                                 results::WindowPort& window);

/// Remembers `links` as posted now (`how`) in the program's history, when it has one (none is
/// made for it).
void markPosted(const std::filesystem::path& programDirectory, const std::vector<std::string>& links,
                history::PostedHow how);

/// 复制为文案: the posts of `selectedRows` (list rows, in list order as given) dated today, as the
/// clipboard takes them (GBK, lines ended as this system's text has them), from `list` when the
/// caller holds it (on the window's thread), else the one window.withList() gives; {关键词} from
/// `keywordOf` (WindowSession::keywordOf), empty without. Nothing with no row selected, or no
/// template (templateInUse).
std::optional<std::string> postsToCopy(const std::filesystem::path& programDirectory, results::WindowPort& window,
                                       const std::vector<int>& selectedRows, const results::ResultsList* list = nullptr,
                                       const posts::KeywordOfLink& keywordOf = {});

/// 导出文案…: `selectedRows` (list rows), or every row when none is selected, asked through `flow`
/// (opening in exportStartFolder()) and written whole, UTF-8 after a byte-order mark or GBK by the
/// file type selected (postsEncoding), lines ended as this system's files; the list as
/// postsToCopy reads it. Status part 0 says
/// postsExportedStatus(), postsExportFailedStatus() or the template's problem; cancelling does
/// nothing.
void exportPosts(SaveFlow& flow, SaveDialogView& dialog, results::WindowPort& window,
                 const std::filesystem::path& programDirectory, const std::vector<int>& selectedRows,
                 const results::ResultsList* list = nullptr, const posts::KeywordOfLink& keywordOf = {});

/// Status part 0 after the posts were written: 导出文案成功！
const std::string& postsExportedStatus();
/// Status part 0 when the posts file could not be written: 导出文案失败！
const std::string& postsExportFailedStatus();

} // namespace windowcore

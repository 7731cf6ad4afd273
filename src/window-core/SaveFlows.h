#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "listtools/TableActions.h"
#include "results/WindowPort.h"

namespace windowcore {

class HistoryDialogModel;

/// The window's three exports, each with a save dialog of its own.
enum class Export {
    Links,   // 按钮_高佣导出网址, through 通用对话框2
    Table,   // the results list's 导出表格…
    History, // 采集记录…'s 导出CSV
};

/// What an export's save dialog offers: its file types (the first selected at first) and the
/// name it proposes while nothing was confirmed yet (GBK).
struct SaveFacts {
    std::vector<listtools::TableFileType> types;
    std::string initialName;
};

/// Links: one type 文本文件（*.txt） (txt), proposing Tarnel导出网址. Table: listtools::tableFileTypes,
/// proposing Tarnel导出表格. History: the CSV type, proposing 采集记录.
const SaveFacts& saveFacts(Export which);

/// What a save dialog opens with, this time.
struct SaveOffer {
    std::vector<listtools::TableFileType> types;
    std::size_t type = 0;           // the one selected
    std::filesystem::path folder;   // where it opens
    std::string initialName;        // GBK, proposed in `folder` when `proposed` is empty
    std::filesystem::path proposed; // the path confirmed last, proposed in its own folder
    std::string defaultSuffix() const { return type < types.size() ? types[type].suffix : std::string(); }
};

/// The window's save dialog: saving, the offer's types, the selected type's suffix added to a
/// name typed without one, a confirmation before an existing file is replaced, only a folder that
/// exists.
class SaveDialogView {
public:
    virtual ~SaveDialogView() = default;
    /// Opens the dialog as `offer` says (modal); the full path confirmed, nothing when cancelled.
    virtual std::optional<std::filesystem::path> askSavePath(const SaveOffer& offer) = 0;
};

/// One export's save dialog over the program's run: it opens in the folder it is given with the
/// initial name, and after a confirmed choice proposes that whole path (in its folder, with its
/// file type) at the next opening.
class SaveFlow {
public:
    explicit SaveFlow(Export which) : m_which(which) {}

    /// What the dialog opens with when opened in `startFolder`.
    SaveOffer offer(const std::filesystem::path& startFolder) const;
    /// Opens `dialog` with offer(startFolder); the path confirmed (kept for the next opening), or
    /// nothing when cancelled.
    std::optional<std::filesystem::path> ask(SaveDialogView& dialog, const std::filesystem::path& startFolder);

private:
    Export m_which;
    std::filesystem::path m_lastConfirmed;
};

/// Where an export's dialog opens first: for an installed program (its program directory is the
/// per-user folder, os::userProgramDirectory) the user's documents folder (os::documentsFolder),
/// so exports land where a file manager shows them; for a portable copy or a build tree (data/
/// beside the program) the program directory itself.
std::filesystem::path exportStartFolder(const std::filesystem::path& programDirectory);

/// 按钮_高佣导出网址: listtools::exportLinks with the dialog opening in exportStartFolder().
void exportLinks(results::WindowPort& window, const std::filesystem::path& programDirectory);

/// 导出表格…: asks `dialog` through `flow` (opening in exportStartFolder()), then writes the whole
/// list by listtools::writeTableFile: `list` when the caller holds it (on the window's thread),
/// else the one window.withList() gives. Status part 0 then says tableExportedStatus() or
/// listtools::exportTableFailedStatus(); cancelling does nothing.
void exportTable(SaveFlow& flow, SaveDialogView& dialog, results::WindowPort& window,
                 const std::filesystem::path& programDirectory, const results::ResultsList* list = nullptr);

/// Status part 0 after a table was written: 导出表格成功！
const std::string& tableExportedStatus();

/// 导出CSV with `selectedRows` of the runs table: the model's content (or its reason when there
/// is none), asked through `flow` (opening in exportStartFolder()), written whole, and the model
/// told how the write went. Cancelling says nothing new.
void exportHistory(SaveFlow& flow, SaveDialogView& dialog, HistoryDialogModel& model,
                   const std::vector<int>& selectedRows, const std::filesystem::path& programDirectory);

} // namespace windowcore

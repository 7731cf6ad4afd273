#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "listtools/TableActions.h"
#include "listtools/TableExport.h"
#include "results/WindowPort.h"

namespace windowcore {

class HistoryDialogModel;

/// The window's three exports, each with a save dialog of its own.
enum class Export {
    Links,   // 按钮_高佣导出网址, through 通用对话框2
    Table,   // the results list's 导出表格…
    History, // 采集记录…'s 导出CSV
    Posts,   // the results list's 导出文案…
};

/// What an export's save dialog offers: its file types (the first selected at first) and the
/// name it proposes while nothing was confirmed yet (GBK).
struct SaveFacts {
    std::vector<listtools::TableFileType> types;
    std::string initialName;
};

/// Links: one type 文本文件（*.txt） (txt), proposing Tarnel导出网址. Table: listtools::tableFileTypes,
/// proposing Tarnel导出表格. History: the CSV type, proposing 采集记录. Posts: postsFileTypes(),
/// proposing Tarnel导出文案.
const SaveFacts& saveFacts(Export which);

/// The posts export's file types: 文本文件 UTF-8（*.txt） (UTF-8 after a byte-order mark, the
/// first) and 文本文件 GBK（*.txt）. Both end in .txt, so the type selected decides the encoding.
std::vector<listtools::TableFileType> postsFileTypes();
/// The encoding of the posts export's file type `type` (an index of postsFileTypes()).
listtools::TableEncoding postsEncoding(std::size_t type);

/// What a save dialog opens with, this time.
struct SaveOffer {
    std::vector<listtools::TableFileType> types;
    std::size_t type = 0;           // the one selected
    std::filesystem::path folder;   // where it opens
    std::string initialName;        // GBK, proposed in `folder` when `proposed` is empty
    std::filesystem::path proposed; // the path confirmed last, proposed in its own folder
    std::string defaultSuffix() const { return type < types.size() ? types[type].suffix : std::string(); }
};

/// What a save dialog answered: the full path and the file type selected when it was confirmed.
struct SaveAnswer {
    std::filesystem::path path;
    std::size_t type = 0;
};

/// The window's save dialog: saving, the offer's types, the selected type's suffix added to a
/// name typed without one, a confirmation before an existing file is replaced, only a folder that
/// exists.
class SaveDialogView {
public:
    virtual ~SaveDialogView() = default;
    /// Opens the dialog as `offer` says (modal); the full path confirmed with its selected file
    /// type, nothing when cancelled.
    virtual std::optional<SaveAnswer> askSavePath(const SaveOffer& offer) = 0;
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
    /// The file type selected with the path confirmed last (0 before any).
    std::size_t confirmedType() const { return m_lastType; }

private:
    Export m_which;
    std::filesystem::path m_lastConfirmed;
    std::size_t m_lastType = 0;
};

/// Where an export's dialog opens first: for an installed program (its program directory is the
/// per-user folder, os::userProgramDirectory) the user's documents folder (os::documentsFolder),
/// so exports land where a file manager shows them; for a portable copy or a build tree (data/
/// beside the program) the program directory itself.
std::filesystem::path exportStartFolder(const std::filesystem::path& programDirectory);

/// 按钮_高佣导出网址: listtools::exportLinks with the dialog opening in exportStartFolder(); the
/// links written are remembered as posted (exported) in the program's history. True when
/// links were written.
bool exportLinks(results::WindowPort& window, const std::filesystem::path& programDirectory);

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

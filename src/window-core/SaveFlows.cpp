/*
 * Decides what each export's save dialog offers, remembers the last confirmed answer, and runs the
 * link, table and history exports. saveFacts() supplies the fixed types and names,
 * SaveFlow::offer() merges them with the remembered path and type, and SaveFlow::ask() shows the
 * dialog and stores the answer. The remembered state lives in the SaveFlow, so the same object has
 * to be passed in again for the next dialog to propose the last path. Table and history exports
 * take their path from ask() and report the write's outcome afterwards, the one through the status
 * text and the other through the model.
 */
#include "window-core/SaveFlows.h"

#include <cctype>
#include <system_error>

#include "window-core/HistoryDialogModel.h"
#include "window-core/PostsActions.h"
#include "history/HistoryTexts.h"
#include "listtools/LinkExport.h"
#include "os/DocumentsFolder.h"
#include "os/PathText.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"

namespace windowcore {
namespace {

// ASCII letters folded: the suffixes are ASCII.
bool sameSuffix(std::string a, std::string b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t at = 0; at < a.size(); ++at)
        if (std::tolower(static_cast<unsigned char>(a[at])) != std::tolower(static_cast<unsigned char>(b[at])))
            return false;
    return true;
}

} // namespace

const SaveFacts& saveFacts(Export which) {
    // The entries stand in the order of the Export enumerators, because the enumerator's value is
    // the index: Posts is 3 and takes the fourth. A new export needs its entry at the same
    // position and a larger array.
    static const std::array<SaveFacts, 4> facts = {
        SaveFacts{{{text::gbk("文本文件（*.txt）"), "txt"}}, text::gbk("Tarnel导出网址")},
        SaveFacts{listtools::tableFileTypes(), listtools::tableExportInitialName()},
        SaveFacts{{listtools::tableFileTypes().front()}, history::recordsDialogTitle()},
        SaveFacts{postsFileTypes(), text::gbk("Tarnel导出文案")},
    };
    return facts[static_cast<std::size_t>(which)];
}

std::vector<listtools::TableFileType> postsFileTypes() {
    return {{text::gbk("文本文件 UTF-8（*.txt）"), "txt"}, {text::gbk("文本文件 GBK（*.txt）"), "txt"}};
}

// Index 1 is the GBK entry of postsFileTypes(), so the two must change together. Any other index
// gives UTF-8 with the byte-order mark.
listtools::TableEncoding postsEncoding(std::size_t type) {
    return type == 1 ? listtools::TableEncoding::Gbk : listtools::TableEncoding::Utf8WithBom;
}

SaveOffer SaveFlow::offer(const std::filesystem::path& startFolder) const {
    const SaveFacts& facts = saveFacts(m_which);
    SaveOffer offer;
    offer.types = facts.types;
    offer.initialName = facts.initialName;
    offer.folder = startFolder;
    // Until a path is confirmed the offer keeps type 0, the initial name and the caller's folder;
    // afterwards the remembered path's own folder replaces startFolder.
    if (!m_lastConfirmed.empty()) {
        offer.proposed = m_lastConfirmed;
        offer.folder = m_lastConfirmed.parent_path();
        // The type of the name confirmed last; the first when it has none of them. Where types
        // share a suffix (the posts' encodings), the one selected then.
        const std::string extension = os::utf8Path(m_lastConfirmed.extension());
        // The path's extension carries its dot, the type's suffix does not: ".TXT" is compared
        // with ".txt" and matches.
        const auto matches = [&](std::size_t type) { return sameSuffix(extension, "." + offer.types[type].suffix); };
        for (std::size_t type = 0; type < offer.types.size(); ++type)
            if (matches(type))
                offer.type = type;
        // The loop keeps the last match, so with two "txt" types it ends on 1 even if 0 was
        // confirmed; this puts 0 back. The remembered type counts only if its suffix fits the
        // path: a name typed with another type's extension keeps the loop's choice.
        if (m_lastType < offer.types.size() && matches(m_lastType))
            offer.type = m_lastType;
    }
    return offer;
}

std::optional<std::filesystem::path> SaveFlow::ask(SaveDialogView& dialog, const std::filesystem::path& startFolder) {
    const std::optional<SaveAnswer> answer = dialog.askSavePath(offer(startFolder));
    // An empty path counts as cancelling, and neither case disturbs what was remembered before.
    if (!answer || answer->path.empty())
        return std::nullopt;
    m_lastConfirmed = answer->path;
    m_lastType = answer->type;
    return answer->path;
}

std::filesystem::path exportStartFolder(const std::filesystem::path& programDirectory) {
    const std::filesystem::path user = os::userProgramDirectory();
    // Compared as written too: not every file system answers equivalent() (Wine's does not).
    const auto plain = [](const std::filesystem::path& path) {
        // A path written with a trailing separator has an empty file name after normalising, and
        // parent_path() drops the separator: "/opt/app/" and "/opt/app" then compare equal.
        std::filesystem::path normal = path.lexically_normal();
        return normal.has_filename() ? normal : normal.parent_path();
    };
    std::error_code error;
    // An empty user folder never counts as installed. equivalent() is asked only when the written
    // forms differ, and with the error_code it answers false on failure instead of throwing.
    const bool installed = !user.empty() && (plain(programDirectory) == plain(user) ||
                                             std::filesystem::equivalent(programDirectory, user, error));
    if (!installed)
        return programDirectory;
    const std::filesystem::path documents = os::documentsFolder();
    // Without a documents folder an installed program falls back to its own directory, so the
    // dialog still gets a starting place.
    return documents.empty() ? programDirectory : documents;
}

bool exportLinks(results::WindowPort& window, const std::filesystem::path& programDirectory) {
    // The links returned serve both as the list to mark and as the success flag: an empty list
    // means nothing was exported.
    const std::vector<std::string> links = listtools::exportLinks(window, exportStartFolder(programDirectory));
    markPosted(programDirectory, links, history::PostedHow::Exported);
    return !links.empty();
}

const std::string& tableExportedStatus() {
    static const std::string said = text::gbk("导出表格成功！");
    return said;
}

void exportTable(SaveFlow& flow, SaveDialogView& dialog, results::WindowPort& window,
                 const std::filesystem::path& programDirectory, const results::ResultsList* list) {
    const std::optional<std::filesystem::path> chosen = flow.ask(dialog, exportStartFolder(programDirectory));
    if (!chosen)
        return;
    // The lambda sets this flag, which keeps two outcomes apart: withList() returning false leaves
    // the status text alone, while a list that was reached but not written reports failure.
    bool written = false;
    if (list)
        written = listtools::writeTableFile(*list, *chosen);
    else if (!window.withList([&](results::ResultsList& rows) { written = listtools::writeTableFile(rows, *chosen); }))
        return;
    window.setStatusText(0, written ? tableExportedStatus() : listtools::exportTableFailedStatus());
}

void exportHistory(SaveFlow& flow, SaveDialogView& dialog, HistoryDialogModel& model,
                   const std::vector<int>& selectedRows, const std::filesystem::path& programDirectory) {
    // The content is built before the dialog opens, so a selection with nothing to export never
    // asks for a path, and what is written is the state from before the dialog.
    const std::optional<std::string> content = model.exportContent(selectedRows);
    if (!content)
        return;
    const std::optional<std::filesystem::path> chosen = flow.ask(dialog, exportStartFolder(programDirectory));
    if (!chosen)
        return;
    model.exported(*chosen, os::writeWholeFile(*chosen, *content));
}

} // namespace windowcore

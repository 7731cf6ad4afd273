#pragma once

#include <filesystem>
#include <optional>

#include <windows.h>

#include "results/ResultsList.h"

namespace win32window {

/// 文案模板: draws windowcore::TemplateEditorModel over the templates file of `programDirectory`,
/// previewing `previewRow` (a sample row without one): the picker, the name, the text, the
/// refusal beside it, the live preview and what saving did; each edit and click goes to the
/// model. Modal over `owner` until 关闭, Esc or the close box.
void runTemplateDialog(HWND owner, const std::filesystem::path& programDirectory,
                       std::optional<results::Row> previewRow);

/// Control identifiers of the dialog, for driving it by window messages. 关闭 is IDCANCEL.
enum TemplateDialogId {
    kTemplatePickerId = 1300, // a drop-down list of the templates
    kTemplateNameId,
    kTemplateTextId,
    kTemplateProblemId,
    kTemplatePreviewId,
    kTemplateOutcomeId,
    kTemplateSaveId,
    kTemplateSaveDefaultId,
};

} // namespace win32window

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "posts/TemplateFile.h"
#include "results/ResultsList.h"
#include "results/WindowPort.h"

namespace windowcore {

/// The post template editor 文案模板, for both windows: which template is picked (the built-in
/// one or one of data/templates.toml), its name and text as edited, the live preview of one row,
/// the refusal of the text beside it, and what saving did. The window draws these and forwards
/// each edit and click; every text is GBK with CR LF line breaks, as the windows' boxes take them.
class TemplateEditorModel {
public:
    /// The dialog's fixed texts.
    struct Captions {
        std::string title;       // 文案模板
        std::string picked;      // 模板：
        std::string name;        // 名称：
        std::string text;        // 内容：
        std::string preview;     // 预览：
        std::string save;        // 保存
        std::string saveDefault; // 保存并设为默认
        std::string close;       // 关闭
        std::string fields;      // the fields a text may hold, as a hint under it
    };
    static const Captions& captions();

    /// The row the preview shows: the first of `selectedRows` (list rows, top to bottom) read
    /// through `window`; nothing when none is selected (the model then shows a sample row).
    static std::optional<results::Row> previewRowOf(results::WindowPort& window, const std::vector<int>& selectedRows);

    /// Over the templates file of `programDirectory`, previewing `previewRow` (the first selected
    /// row of the list; without one a sample row). Picks the file's default, else the built-in one.
    TemplateEditorModel(std::filesystem::path programDirectory, std::optional<results::Row> previewRow);

    /// The entries of the picker, top to bottom: 内置默认模板, then the file's templates in file
    /// order, the default one followed by （默认）.
    std::vector<std::string> choices() const;
    int picked() const { return m_picked; }
    /// Picks entry `index` of choices(): its name (empty for the built-in one) and text.
    void pick(int index);

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    std::string text() const;
    /// The text as the window's edit box has it (CR LF or LF line breaks).
    void setText(const std::string& text);

    /// The text's post of the preview row (numbered 1, dated today); empty while it is refused.
    std::string preview() const;
    /// Why the text is refused, with where ("第1行第4字：未知字段“{价格}”"), or the templates
    /// file's problem; empty when the text is a valid template.
    std::string problem() const;
    /// 保存 and 保存并设为默认: offered with a name, a valid text and a readable templates file.
    bool saveOffered() const;
    /// Saves the name and text into the templates file (posts::saveTemplate), the default when
    /// `makeDefault`; then the picker lists the file anew with the saved one picked. The outcome
    /// is outcome(): 已保存到 FILE, or why not.
    void save(bool makeDefault);
    const std::string& outcome() const { return m_outcome; }

private:
    void reload();

    std::filesystem::path m_file;
    results::Row m_previewRow;
    posts::TemplateFileReading m_reading;
    int m_picked = 0;
    std::string m_name;
    std::string m_text; // lines ended by LF, as the templates file keeps them
    std::string m_outcome;
};

} // namespace windowcore

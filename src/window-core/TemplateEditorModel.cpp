/*
 * Holds the state of the template editor: the templates read from the file, the index picked, and
 * the name and text being edited. The constructor reads the file and picks the default template;
 * pick() then loads an entry into the edit fields, and save() writes them out and reads the file
 * again. preview() and problem() parse the current text on each call, so they follow every edit.
 * Inside the model line ends are a bare LF; setText() and text() convert from and to the CR LF
 * form.
 */
#include "window-core/TemplateEditorModel.h"

#include <ctime>
#include <variant>

#include "os/PathText.h"
#include "posts/PostText.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace windowcore {
namespace {

// A row that shows every field when nothing is selected.
results::Row sampleRow() {
    return {"1",        text::gbk("【示例】加厚保暖羽绒服 男款冬季外套"),
            "1200",     "3456",
            "8,640.00", "30",
            "199.00",   "39.80",
            "20.00",    "https://item.example/item.htm?id=1"};
}

std::string problemWithPlace(const posts::TemplateProblem& problem) {
    return text::gbk("第") + text::decimal(problem.line) + text::gbk("行第") + text::decimal(problem.column) +
           text::gbk("字：") + problem.reason;
}

} // namespace

const TemplateEditorModel::Captions& TemplateEditorModel::captions() {
    static const Captions captions = [] {
        Captions c;
        c.title = text::gbk("文案模板");
        c.picked = text::gbk("模板：");
        c.name = text::gbk("名称：");
        c.text = text::gbk("内容：");
        c.preview = text::gbk("预览：");
        c.save = text::gbk("保存");
        c.saveDefault = text::gbk("保存并设为默认");
        c.close = text::gbk("关闭");
        // Runs through the enumerators' values from 0 up to Date, so a field placed after Date
        // would be missing from this hint.
        for (int field = 0; field <= static_cast<int>(posts::Field::Date); ++field)
            c.fields.append("{").append(posts::fieldName(static_cast<posts::Field>(field))).append("}");
        c.fields += text::gbk("　{标题:30} 截断到 30 字；{{ }} 为花括号");
        return c;
    }();
    return captions;
}

TemplateEditorModel::TemplateEditorModel(std::filesystem::path programDirectory, std::optional<results::Row> previewRow)
    : m_file(posts::templatesFile(programDirectory)), m_previewRow(previewRow ? *previewRow : sampleRow()) {
    reload();
    // Index 0 is the built-in template and the file's templates follow from 1, so a default at
    // position 2 of the vector is picked as 3. With no default the built-in one stays picked.
    int start = 0;
    for (std::size_t at = 0; at < m_reading.templates.size(); ++at)
        if (m_reading.templates[at].isDefault)
            start = static_cast<int>(at) + 1;
    pick(start);
}

std::optional<results::Row> TemplateEditorModel::previewRowOf(results::WindowPort& window,
                                                              const std::vector<int>& selectedRows) {
    if (selectedRows.empty())
        return std::nullopt;
    // The cells are copied while the list is accessible, so the result does not depend on the list
    // afterwards. It stays empty when the row is missing or the list cannot be reached.
    std::optional<results::Row> row;
    window.withList([&](results::ResultsList& list) {
        if (const results::SharedRow cells = list.sharedRow(selectedRows.front()))
            row = *cells;
    });
    return row;
}

void TemplateEditorModel::setText(const std::string& text) {
    m_text.clear();
    // Drops a CR only when an LF follows: "a\r\nb" becomes "a\nb", while a lone CR stays in the
    // text.
    for (std::size_t at = 0; at < text.size(); ++at)
        if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n'))
            m_text += text[at];
}

std::string TemplateEditorModel::text() const {
    std::string shown;
    for (const char c : m_text) {
        if (c == '\n')
            shown += '\r';
        shown += c;
    }
    return shown;
}

void TemplateEditorModel::reload() {
    m_reading = posts::readTemplateFile(m_file);
}

std::vector<std::string> TemplateEditorModel::choices() const {
    // The built-in entry comes first so that positions here match the indexes pick() takes.
    std::vector<std::string> entries{text::gbk("内置默认模板")};
    for (const posts::NamedTemplate& named : m_reading.templates)
        entries.push_back(named.isDefault ? named.name + text::gbk("（默认）") : named.name);
    return entries;
}

void TemplateEditorModel::pick(int index) {
    // An index outside the choices leaves the picked entry and the edited text as they were. The
    // upper bound is inclusive because the built-in entry adds one.
    if (index < 0 || index > static_cast<int>(m_reading.templates.size()))
        return;
    m_picked = index;
    if (index == 0) {
        // The built-in template has no name, so saveOffered() stays false until the user types
        // one.
        m_name.clear();
        m_text = posts::builtInTemplateText();
        return;
    }
    m_name = m_reading.templates[static_cast<std::size_t>(index - 1)].name;
    m_text = m_reading.templates[static_cast<std::size_t>(index - 1)].text;
}

std::string TemplateEditorModel::preview() const {
    const auto parsed = posts::PostTemplate::parse(m_text);
    const auto* postTemplate = std::get_if<posts::PostTemplate>(&parsed);
    // A text that does not parse has an empty preview; problem() gives the reason.
    if (!postTemplate)
        return {};
    return posts::postsText(*postTemplate, posts::postItems({m_previewRow}, {}, posts::postDate(std::time(nullptr))),
                            posts::LineEnds::CrLf);
}

std::string TemplateEditorModel::problem() const {
    // The text's own error comes first because it changes with typing; the file's problem shows
    // only once the text parses. Either one keeps saveOffered() false.
    const auto parsed = posts::PostTemplate::parse(m_text);
    if (const auto* refused = std::get_if<posts::TemplateProblem>(&parsed))
        return problemWithPlace(*refused);
    if (m_reading.problem)
        return posts::problemText(m_file, *m_reading.problem);
    return {};
}

bool TemplateEditorModel::saveOffered() const {
    return !m_name.empty() && problem().empty();
}

void TemplateEditorModel::save(bool makeDefault) {
    const std::string refused = posts::saveTemplate(m_file, m_name, m_text, makeDefault);
    // On refusal only the outcome changes: the name, the text and the templates read earlier stay,
    // so the user can correct and try again.
    if (!refused.empty()) {
        m_outcome = refused;
        return;
    }
    // Copies are needed because pick() below overwrites both members with what the file holds.
    const std::string saved = m_name;
    const std::string edited = m_text;
    reload();
    // The saved template's position is known only after the new reading, so it is looked up by
    // name. If the name is not found, the picked index stays as it was.
    for (std::size_t at = 0; at < m_reading.templates.size(); ++at)
        if (m_reading.templates[at].name == saved)
            pick(static_cast<int>(at) + 1);
    // Puts the user's text back over the one pick() loaded, so the edit box keeps exactly what was
    // typed even if the file reads back differently.
    m_text = edited;
    m_outcome = text::gbk("已保存到 ") + text::utf8ToGbk(os::utf8Path(m_file));
}

} // namespace windowcore

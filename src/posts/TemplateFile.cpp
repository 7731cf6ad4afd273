/*
 * Reads, chooses from and edits a TOML file of named post templates. The file is UTF-8 while
 * names, texts and messages are GBK, so strings are converted as they pass between the two.
 * readTemplateFile() gathers the problems it meets and answers either one of them or the full list
 * of templates; chooseTemplate() picks from that reading. saveTemplate() first puts the file
 * through the same checks, on which its edits rely, then replaces byte ranges located by the TOML
 * parser instead of writing the document anew, which keeps comments and order.
 */
#include "posts/TemplateFile.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <toml++/toml.h>

#include "os/PathText.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace posts {
namespace {

int lineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

// Reads one [templates.NAME] table; answers the problems it finds.
void readTemplate(const std::string& utf8Name, const toml::node& node, std::vector<NamedTemplate>& templates,
                  std::vector<TemplateFileProblem>& problems) {
    const std::string key = "templates." + utf8Name;
    const toml::table* table = node.as_table();
    if (!table) {
        problems.push_back({lineOf(node), text::utf8ToGbk(key), text::gbk("须为一个表：[templates.名称]")});
        return;
    }
    NamedTemplate named;
    named.name = text::utf8ToGbk(utf8Name);
    bool hasText = false;
    for (const auto& [member, value] : *table) {
        const std::string memberKey = key + "." + std::string(member.str());
        if (member.str() == "text") {
            hasText = true;
            const auto* textValue = value.as_string();
            if (!textValue) {
                problems.push_back({lineOf(value), text::utf8ToGbk(memberKey), text::gbk("须为加引号的文字")});
                continue;
            }
            named.text = text::utf8ToGbk(textValue->get());
            auto parsed = PostTemplate::parse(named.text);
            // The problem carries the file line where the value starts. The line and column inside
            // the template text go into the reason, since escapes and multi-line strings make the
            // two differ.
            if (const auto* problem = std::get_if<TemplateProblem>(&parsed))
                problems.push_back({lineOf(value), text::utf8ToGbk(memberKey),
                                    text::gbk("第") + text::decimal(problem->line) + text::gbk("行第") +
                                        text::decimal(problem->column) + text::gbk("字：") + problem->reason});
        } else if (member.str() == "default") {
            const auto* flag = value.as_boolean();
            if (!flag) {
                problems.push_back({lineOf(value), text::utf8ToGbk(memberKey), text::gbk("须为 true 或 false")});
                continue;
            }
            named.isDefault = flag->get();
        } else {
            problems.push_back({lineOf(value), text::utf8ToGbk(memberKey), text::gbk("未知的键")});
        }
    }
    if (!hasText)
        problems.push_back({lineOf(node), text::utf8ToGbk(key), text::gbk("缺少 text")});
    // Added even when faulty, as readTemplateFile() empties the list once any problem was found.
    templates.push_back(std::move(named));
}

// A TOML basic string holding `utf8`: quotes, backslashes and control characters escaped.
std::string tomlString(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The byte offset of a toml++ position (1-based line, column in characters) in `document`.
std::size_t offsetOf(const std::string& document, const toml::source_position& position) {
    std::size_t at = 0;
    for (toml::source_index line = 1; line < position.line && at < document.size(); ++line) {
        const std::size_t end = document.find('\n', at);
        at = end == std::string::npos ? document.size() : end + 1;
    }
    for (toml::source_index column = 1; column < position.column && at < document.size(); ++column) {
        ++at; // past a character's first byte, then its continuation bytes
        while (at < document.size() && (static_cast<unsigned char>(document[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

// One replacement of the document's bytes [from, to).
struct Edit {
    std::size_t from = 0;
    // Equal to `from` for a pure insertion.
    std::size_t to = 0;
    std::string with;
};

} // namespace

std::filesystem::path templatesFile(const std::filesystem::path& programDirectory) {
    return programDirectory / "data" / "templates.toml";
}

TemplateFileReading readTemplateFile(const std::filesystem::path& file) {
    TemplateFileReading reading;
    const os::FileRead read = os::readFile(file);
    if (read.outcome == os::FileRead::Outcome::Missing)
        return reading;
    // Only a missing file leaves this false, which tells saveTemplate() to start from an empty
    // document; an unreadable file counts as found and carries a problem.
    reading.found = true;
    if (read.outcome == os::FileRead::Outcome::Unreadable) {
        reading.problem = TemplateFileProblem{0, {}, text::gbk("无法读取")};
        return reading;
    }
    std::vector<TemplateFileProblem> problems;
    try {
        // A syntax error throws before any table is walked, so it is then the sole problem.
        const toml::table document = toml::parse(std::string_view(read.bytes), std::string_view("templates.toml"));
        for (const auto& [key, value] : document) {
            if (key.str() != "templates") {
                problems.push_back({lineOf(value), text::utf8ToGbk(std::string(key.str())), text::gbk("未知的键")});
                continue;
            }
            const toml::table* all = value.as_table();
            if (!all) {
                problems.push_back({lineOf(value), "templates", text::gbk("须为一个表：[templates.名称]")});
                continue;
            }
            for (const auto& [name, node] : *all)
                readTemplate(std::string(name.str()), node, reading.templates, problems);
        }
    } catch (const toml::parse_error& error) {
        problems.push_back(
            {static_cast<int>(error.source().begin.line), {}, text::utf8ToGbk(std::string(error.description()))});
    }
    // A second default is a fault of the line that marks it.
    bool seenDefault = false;
    for (const NamedTemplate& named : reading.templates) {
        if (!named.isDefault)
            continue;
        if (seenDefault)
            problems.push_back({0, named.name, text::gbk("只能有一个默认模板（default = true）")});
        seenDefault = true;
    }
    if (!problems.empty()) {
        reading.problem = *std::min_element(
            problems.begin(), problems.end(), [](const TemplateFileProblem& a, const TemplateFileProblem& b) {
                return (a.line == 0 ? 1 << 30 : a.line) < (b.line == 0 ? 1 << 30 : b.line);
            });
        reading.templates.clear();
    }
    return reading;
}

TemplateChoice chooseTemplate(const std::filesystem::path& file, const TemplateFileReading& reading,
                              const std::string& name) {
    TemplateChoice choice;
    // A faulty file is not passed over in favour of the built-in template, even when no name was
    // asked for.
    if (reading.problem) {
        choice.problem = problemText(file, *reading.problem);
        return choice;
    }
    std::string chosenText;
    bool found = false;
    for (const NamedTemplate& named : reading.templates) {
        if (name.empty() ? named.isDefault : named.name == name) {
            chosenText = named.text;
            found = true;
            break;
        }
    }
    // With an empty name, a file without a default is no problem, and the built-in text is used
    // below.
    if (!found && !name.empty()) {
        choice.problem = text::gbk("没有名为“") + name + text::gbk("”的文案模板（") +
                         text::utf8ToGbk(os::utf8Path(file)) + text::gbk("）");
        return choice;
    }
    // File texts already passed this parser in readTemplateFile(). The pieces own their strings,
    // so the temporary text may end with this statement.
    auto parsed = PostTemplate::parse(found ? chosenText : builtInTemplateText());
    if (auto* chosen = std::get_if<PostTemplate>(&parsed))
        choice.chosen = std::move(*chosen);
    return choice;
}

std::string saveTemplate(const std::filesystem::path& file, const std::string& name, const std::string& templateText,
                         bool makeDefault) {
    if (name.empty())
        return text::gbk("请填写模板名称");
    const auto parsedTemplate = PostTemplate::parse(templateText);
    if (const auto* problem = std::get_if<TemplateProblem>(&parsedTemplate))
        return text::gbk("第") + text::decimal(problem->line) + text::gbk("行第") + text::decimal(problem->column) +
               text::gbk("字：") + problem->reason;
    // The edits below depend on this check: a reading without a problem means that each template
    // table has a `text` string and that a `default` is a boolean, so `textValue` is used without
    // a null test.
    const TemplateFileReading reading = readTemplateFile(file);
    if (reading.problem)
        return problemText(file, *reading.problem);
    std::string document;
    if (reading.found) {
        // The reading holds converted values only; the edits need the file's own bytes, which the
        // offsets refer to.
        const std::optional<std::string> bytes = os::readWholeFile(file);
        if (!bytes)
            return problemText(file, {0, {}, text::gbk("无法读取")});
        document = *bytes;
    }
    const std::string utf8Name = text::gbkToUtf8(name);
    const std::string utf8Text = tomlString(text::gbkToUtf8(templateText));
    std::vector<Edit> edits;
    bool present = false;
    try {
        const toml::table parsed = toml::parse(std::string_view(document), std::string_view("templates.toml"));
        if (const toml::table* all = parsed["templates"].as_table()) {
            for (const auto& [key, node] : *all) {
                const toml::table* one = node.as_table();
                if (!one)
                    continue;
                const toml::node* textValue = one->get("text");
                const toml::node* defaultValue = one->get("default");
                if (key.str() == utf8Name) {
                    present = true;
                    edits.push_back({offsetOf(document, textValue->source().begin),
                                     offsetOf(document, textValue->source().end), utf8Text});
                    // Saving without `makeDefault` does not take an existing default away: the
                    // value stays true if it was. Where the key is absent, it is inserted right
                    // behind the text, after a comma in an inline table and on a new line
                    // otherwise.
                    if (defaultValue)
                        edits.push_back({offsetOf(document, defaultValue->source().begin),
                                         offsetOf(document, defaultValue->source().end),
                                         makeDefault || defaultValue->value_or(false) ? "true" : "false"});
                    else if (makeDefault)
                        edits.push_back({offsetOf(document, textValue->source().end),
                                         offsetOf(document, textValue->source().end),
                                         one->is_inline() ? ", default = true" : "\ndefault = true"});
                } else if (makeDefault && defaultValue && defaultValue->value_or(false)) {
                    // Another default must be turned off in the same save, or the next reading
                    // would refuse the file for having two.
                    edits.push_back({offsetOf(document, defaultValue->source().begin),
                                     offsetOf(document, defaultValue->source().end), "false"});
                }
            }
        }
    } catch (const toml::parse_error& error) {
        return problemText(
            file, {static_cast<int>(error.source().begin.line), {}, text::utf8ToGbk(std::string(error.description()))});
    }
    // From the back to the front, so a replacement never shifts an offset still to be used. With
    // the old text at bytes 20 to 25 and a `default` inserted at 25, the insertion comes first; a
    // longer text put in at 20 would have moved its place.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from > b.from; });
    for (const Edit& edit : edits)
        document.replace(edit.from, edit.to - edit.from, edit.with);
    if (!present) {
        if (document.empty())
            document = "# 文案模板：每个 [templates.\"名称\"] 一段 text；default = true 的为默认。\n";
        // back() needs a non-empty document, which the step above ensures. With the last line
        // closed here, the line break in front of the new header makes an empty line.
        if (document.back() != '\n')
            document += '\n';
        // The name is quoted as a TOML string, so dots and spaces in it stay part of one key.
        // `default` has to follow at once, since keys belong to the header before them.
        document.append("\n[templates.").append(tomlString(utf8Name)).append("]\ntext = ").append(utf8Text).append("\n");
        if (makeDefault)
            document += "default = true\n";
    }
    std::error_code ignored;
    // A failure here is not lost: without the folder the write below fails and is reported.
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (!os::writeWholeFile(file, document))
        return problemText(file, {0, {}, text::gbk("无法写入")});
    return {};
}

std::string problemText(const std::filesystem::path& file, const TemplateFileProblem& problem) {
    std::string out = text::utf8ToGbk(os::utf8Path(file));
    if (problem.line > 0)
        out.append(":").append(text::decimal(problem.line));
    out += ": ";
    if (!problem.key.empty())
        out += problem.key + ": ";
    return out + problem.reason;
}

} // namespace posts

#include "posts/TemplateFile.h"

#include <algorithm>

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
    templates.push_back(std::move(named));
}

} // namespace

std::filesystem::path templatesFile(const std::filesystem::path& programDirectory) {
    return programDirectory / "data" / "templates.toml";
}

TemplateFileReading readTemplateFile(const std::filesystem::path& file) {
    TemplateFileReading reading;
    const os::FileRead read = os::readFile(file);
    if (read.outcome == os::FileRead::Outcome::Missing)
        return reading;
    reading.found = true;
    if (read.outcome == os::FileRead::Outcome::Unreadable) {
        reading.problem = TemplateFileProblem{0, {}, text::gbk("无法读取")};
        return reading;
    }
    std::vector<TemplateFileProblem> problems;
    try {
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
    if (!found && !name.empty()) {
        choice.problem = text::gbk("没有名为“") + name + text::gbk("”的文案模板（") +
                         text::utf8ToGbk(os::utf8Path(file)) + text::gbk("）");
        return choice;
    }
    auto parsed = PostTemplate::parse(found ? chosenText : builtInTemplateText());
    if (auto* chosen = std::get_if<PostTemplate>(&parsed))
        choice.chosen = std::move(*chosen);
    return choice;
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

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "posts/PostTemplate.h"

namespace posts {

/// A template of the templates file: its name and text (GBK), and whether it is the default.
struct NamedTemplate {
    std::string name;
    std::string text;
    bool isDefault = false;
};

/// What is wrong with the templates file: its 1-based line (0: the whole file), the key at
/// fault ("templates.简洁.text"; empty when none), and why (GBK).
struct TemplateFileProblem {
    int line = 0;
    std::string key;
    std::string reason;
};

/// What reading the templates file came to. With a problem there are no templates.
struct TemplateFileReading {
    std::vector<NamedTemplate> templates;
    bool found = false;
    std::optional<TemplateFileProblem> problem;
};

/// data/templates.toml in the program directory.
std::filesystem::path templatesFile(const std::filesystem::path& programDirectory);

/// Reads the templates file: a table [templates.NAME] a template, with `text` (required) and
/// `default = true` on at most one. A missing file gives no templates and no problem. A file
/// that cannot be read or does not parse, an unknown key, a value of the wrong kind, a second
/// default or a text that is not a valid template gives the problem of its earliest line.
/// Never writes.
TemplateFileReading readTemplateFile(const std::filesystem::path& file);

/// The template to use, or why there is none (GBK).
struct TemplateChoice {
    std::optional<PostTemplate> chosen;
    std::string problem;
};

/// The template named `name` (GBK); with an empty name the file's default, else the built-in
/// one. A file with a problem, or a name the file lacks, gives the problem.
TemplateChoice chooseTemplate(const std::filesystem::path& file, const TemplateFileReading& reading,
                              const std::string& name);

/// Saves the template `name` with `templateText` (both GBK) into the templates file, made the default
/// when `makeDefault` (every other template's default then false). An existing template keeps
/// its place and only its values change; a new one is added at the end; everything else of the
/// file (comments, order, other templates) stays byte for byte. Written whole or not at all
/// (os::writeWholeFile). Answers the empty text, or why nothing was saved (GBK): an empty name,
/// a text that is not a valid template, a file with a problem (problemText), a failed write.
std::string saveTemplate(const std::filesystem::path& file, const std::string& name, const std::string& templateText,
                         bool makeDefault);

/// "FILE:LINE: KEY: REASON" for a problem (GBK; the file name as the system shows it).
std::string problemText(const std::filesystem::path& file, const TemplateFileProblem& problem);

} // namespace posts

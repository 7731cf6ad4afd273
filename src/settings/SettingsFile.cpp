#include "settings/SettingsFile.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include <toml++/toml.h>

#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"

namespace settings {
namespace fs = std::filesystem;
namespace {

// Both names must match exactly, case included; nullopt is how readDocument recognises an unknown
// entry.
std::optional<Key> keyNamed(std::string_view table, std::string_view name) {
    for (Key key : kKeys)
        if (keyInfo(key).table == table && keyInfo(key).name == name)
            return key;
    return std::nullopt;
}

// The file's tables in the order the keys list them.
std::vector<std::string_view> tableNames() {
    std::vector<std::string_view> tables;
    // Compares only with the last name collected, which is enough because kKeys keeps the keys of
    // one table together. A key listed away from its table would make that table appear twice, and
    // settingsText would then handle it twice.
    for (Key key : kKeys)
        if (tables.empty() || tables.back() != keyInfo(key).table)
            tables.push_back(keyInfo(key).table);
    return tables;
}

bool isKnownTable(std::string_view table) {
    const std::vector<std::string_view> tables = tableNames();
    return std::find(tables.begin(), tables.end(), table) != tables.end();
}

int lineOf(const toml::key& key) {
    return static_cast<int>(key.source().begin.line);
}

// Reads the parsed document over `values`, collecting every fault.
void readDocument(const toml::table& document, Settings& values, std::vector<FileProblem>& problems) {
    // Faults do not stop the loop: toml++ keeps a table's entries sorted by key, not by position,
    // so the first fault met need not be the one highest in the file. parse() picks that one
    // afterwards.
    for (auto&& [tableKey, node] : document) {
        const std::string table(tableKey.str());
        if (!isKnownTable(table)) {
            problems.push_back({lineOf(tableKey), table, text::gbk("未知的设置项")});
            continue;
        }
        const toml::table* entries = node.as_table();
        if (entries == nullptr) {
            problems.push_back({lineOf(tableKey), table, text::gbk("须为一节（[") + table + "]）"});
            continue;
        }
        for (auto&& [entryKey, value] : *entries) {
            const std::string path = table + "." + std::string(entryKey.str());
            const int line = lineOf(entryKey);
            // Tested before the key lookup, which would report it merely as unknown; the user is
            // told where the password belongs instead. The value itself is not put into the
            // message.
            if (path == "proxy.password") {
                problems.push_back({line, path,
                                    text::gbk("代理密码不能写在设置文件里，请用环境变量") + kProxyPasswordVariable +
                                        text::gbk("或在设置对话框中输入")});
                continue;
            }
            const std::optional<Key> key = keyNamed(table, entryKey.str());
            if (!key) {
                problems.push_back({line, path, text::gbk("未知的设置项")});
                continue;
            }
            std::string problem;
            if (keyInfo(*key).kind == Kind::Number) {
                if (const auto* number = value.as_integer()) {
                    // The range is checked on the 64-bit value from the file, and only a number
                    // that passes goes on to setValue as text.
                    problem = problemWithNumber(*key, number->get());
                    if (problem.empty())
                        setValue(values, *key, std::to_string(number->get()));
                } else {
                    problem = text::gbk("须为整数");
                }
            } else if (keyInfo(*key).kind == Kind::Switch) {
                // Only a bare true or false is a TOML boolean; a quoted "true" is a string and
                // gets the message below.
                if (const auto* flag = value.as_boolean())
                    setValue(values, *key, flag->get() ? "true" : "false");
                else
                    problem = text::gbk("须为true或false（不加引号）");
            } else if (const auto* string = value.as_string()) {
                // Converted first, because problemWith and setValue expect GBK and the stored
                // value must be GBK too.
                const std::string gbk = text::utf8ToGbk(string->get());
                problem = problemWith(*key, gbk);
                if (problem.empty())
                    setValue(values, *key, gbk);
            } else {
                problem = text::gbk("须为加引号的文字");
            }
            if (!problem.empty())
                problems.push_back({line, path, problem});
        }
    }
}

// Keeps the document beside the values because settingsText needs the source positions of its
// nodes.
struct Parsed {
    toml::table document;
    Settings values;
    std::optional<FileProblem> problem;
};

// Gives either the file's values over the fallback or the untouched fallback with one problem.
// Syntax errors arrive as an exception and end up in the same list as the faults of single
// entries.
Parsed parse(const std::string& bytes, const std::string& sourceName, const Settings& fallback) {
    Parsed parsed;
    parsed.values = fallback;
    std::vector<FileProblem> problems;
    try {
        parsed.document = toml::parse(std::string_view(bytes), std::string_view(sourceName));
        readDocument(parsed.document, parsed.values, problems);
    } catch (const toml::parse_error& error) {
        problems.push_back(
            {static_cast<int>(error.source().begin.line), {}, text::utf8ToGbk(std::string(error.description()))});
    }
    if (!problems.empty()) {
        parsed.problem = *std::min_element(problems.begin(), problems.end(),
                                           [](const FileProblem& a, const FileProblem& b) { return a.line < b.line; });
        // readDocument may already have stored valid entries, so they are dropped here; a caller
        // never gets a half-applied file.
        parsed.values = fallback;
    }
    return parsed;
}

// A TOML value for `key`: a decimal number, or a basic string in UTF-8 with the characters a
// basic string cannot hold escaped.
std::string tomlValue(const Settings& values, Key key) {
    const std::string value = valueText(values, key);
    if (keyInfo(key).kind != Kind::Text)
        return value;
    std::string quoted = "\"";
    // The conversion must come before the scan: the second byte of a GBK character can equal a
    // backslash, while in UTF-8 each byte of a multi-byte character is 0x80 or above.
    for (char c : text::gbkToUtf8(value)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

const char* keyComment(Key key) {
    switch (key) {
    case Key::SearchBase:
        return "item search: <search_base>/items/channel/qqhd.json?...";
    case Key::KeywordBase:
        return "filter keyword list: <keyword_base>/keywords/guolv.txt";
    case Key::IntervalMs:
        return "pause between two requests of a run (none before the first)";
    case Key::JitterMs:
        return "plus a random 0..jitter_ms, so the pace is not mechanical";
    case Key::Retries:
        return "further tries of a failed page, at most 10; 0 = a failed page is skipped";
    case Key::RetryWaitMs:
        return "wait before the first retry, doubling each time; a Retry-After header wins, capped at 60 s";
    case Key::ProxyUrl:
        return "\"\" = direct; http://host:port, https://host:port or socks5://host:port";
    case Key::ProxyUser:
        return "the password: KESTRAVA_PROXY_PASSWORD in the environment, or the settings dialog";
    case Key::HistoryKeep:
        return "record every run in data/history.sqlite";
    case Key::HistoryKeepDays:
        return "0 = keep every run; N = drop runs older than N days when a run starts";
    case Key::CookiesFile:
        return "\"\" = none; a cookies.txt (Netscape format) read at every run start, never written";
    case Key::UserAgent:
        return "the User-Agent header of every search request";
    case Key::RestoreLastRun:
        return "the window starts with the boxes of the last start click (false: the initial contents)";
    case Key::AlertCapDays:
        return "an item alerts at most once per rule in this many days";
    case Key::PostedDays:
        return "items posted within this many days are not new again (--new-since, the new rule, digests)";
    }
    return "";
}

std::string freshText(const Settings& values) {
    std::string out = "# Kestrava settings, read by the window and kestrava-collect at start.\n";
    const char* table = "";
    for (Key key : kKeys) {
        const KeyInfo& info = keyInfo(key);
        // A header is written whenever the table name changes, which again relies on kKeys keeping
        // each table's keys together.
        if (std::string_view(info.table) != table) {
            table = info.table;
            out += std::string("\n[") + table + "]\n";
        }
        out += std::string(info.name) + " = " + tomlValue(values, key) + "  # " + keyComment(key) + "\n";
    }
    return out;
}

// Byte offset of a 1-based line and column (columns count characters) in UTF-8 `bytes`.
std::size_t offsetOf(const std::string& bytes, const toml::source_position& position) {
    std::size_t at = 0;
    for (toml::source_index line = 1; line < position.line && at < bytes.size(); ++line) {
        const std::size_t end = bytes.find('\n', at);
        at = end == std::string::npos ? bytes.size() : end + 1;
    }
    for (toml::source_index column = 1; column < position.column && at < bytes.size(); ++column) {
        ++at;
        // Bytes of the form 10xxxxxx continue a character, so they are passed over without
        // counting as a column.
        while (at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

// Offset just past the end of the line holding `offset`.
std::size_t endOfLine(const std::string& bytes, std::size_t offset) {
    const std::size_t end = bytes.find('\n', offset);
    return end == std::string::npos ? bytes.size() : end + 1;
}

// Replaces the bytes from begin up to but not including end, counted in the text before any edit;
// equal offsets mean an insertion.
struct Edit {
    std::size_t begin;
    std::size_t end;
    std::string text;
};

} // namespace

fs::path settingsFile(const fs::path& programDirectory) {
    return os::dataFolder(programDirectory) / "settings.toml";
}

FileReading readSettingsFile(const fs::path& file, const Settings& fallback) {
    FileReading reading;
    reading.values = fallback;
    // Only a file that is not there is "no settings file": one that cannot even be looked at
    // (no permission, a loop of links) is a file that cannot be read.
    std::error_code error;
    // The type is tested before the error, since status() may set the error code for a missing
    // file as well.
    const fs::file_type type = fs::status(file, error).type();
    if (type == fs::file_type::not_found)
        return reading;
    // Stays true when reading fails below, so a caller can tell an unreadable file from a missing
    // one.
    reading.found = true;
    // A folder in its place is no file to read (and reading one throws).
    const std::optional<std::string> bytes =
        error || type == fs::file_type::directory ? std::nullopt : os::readWholeFile(file);
    if (!bytes) {
        reading.problem = FileProblem{0, {}, text::gbk("无法读取")};
        return reading;
    }
    Parsed parsed = parse(*bytes, file.string(), fallback);
    reading.values = std::move(parsed.values);
    reading.problem = std::move(parsed.problem);
    return reading;
}

// Existing values are replaced at their source positions, missing keys go to the end of their
// table, and missing tables to the end of the file. Nullopt means that the text cannot be edited
// this way and the caller must decide what to do with it.
std::optional<std::string> settingsText(const std::string& previous, const Settings& values) {
    if (previous.find_first_not_of(" \t\r\n") == std::string::npos)
        return freshText(values);
    // Only the document and the problem are used here; the values to write come from the caller.
    Parsed parsed = parse(previous, "settings.toml", defaults());
    if (parsed.problem)
        return std::nullopt;

    std::vector<Edit> edits;
    std::string appended;
    for (std::string_view table : tableNames()) {
        const toml::table* entries = parsed.document[table].as_table();
        std::string missing;
        for (Key key : kKeys) {
            const KeyInfo& info = keyInfo(key);
            if (info.table != table)
                continue;
            const std::string line = std::string(info.name) + " = " + tomlValue(values, key) + "\n";
            const toml::node* node = entries != nullptr ? entries->get(info.name) : nullptr;
            if (node == nullptr) {
                missing += line;
                continue;
            }
            // The region covers the value alone, so the key, the spacing and a comment behind it
            // stay as they were.
            const toml::source_region& place = node->source();
            edits.push_back({offsetOf(previous, place.begin), offsetOf(previous, place.end), tomlValue(values, key)});
        }
        if (missing.empty())
            continue;
        if (entries == nullptr) {
            appended += "\n[" + std::string(table) + "]\n" + missing;
            continue;
        }
        if (entries->is_inline())
            return std::nullopt; // an inline table takes no further lines
        // After the table's last entry, or after its header when it has none.
        std::size_t after = endOfLine(previous, offsetOf(previous, entries->source().begin));
        // The entries come sorted by name, so the lowest one in the file is found by taking the
        // maximum over all of them.
        for (auto&& [name, node] : *entries)
            after = std::max(after, endOfLine(previous, offsetOf(previous, node.source().end)));
        edits.push_back({after, after, missing});
    }
    // Edits are applied from the back of the text to the front, so a replacement of another length
    // does not shift the offsets still to be used.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
    std::string text = previous;
    for (const Edit& edit : edits) {
        // An insertion after a last line without its line end needs one.
        std::string insert = edit.text;
        // An insertion at the very end has the largest offset and is applied first, so the text
        // still has its original length when this is tested.
        if (edit.begin == edit.end && edit.begin == text.size() && !text.empty() && text.back() != '\n')
            insert = "\n" + insert;
        text.replace(edit.begin, edit.end - edit.begin, insert);
    }
    if (!appended.empty()) {
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        // New tables are added after all the edits, because their text has no offset in the
        // previous file.
        text += appended;
    }
    // The edit must read back as exactly these values (a table made of dotted keys, say, would
    // not take lines after its last entry); otherwise the file is not edited.
    const Parsed check = parse(text, "settings.toml", defaults());
    if (check.problem)
        return std::nullopt;
    // Compared key by key as text. A value that setValue would store differently, such as a base
    // address ending in "/", also counts as a mismatch.
    for (Key key : kKeys)
        if (valueText(check.values, key) != valueText(values, key))
            return std::nullopt;
    return text;
}

// A missing file leaves the previous text empty, which settingsText answers with a fresh commented
// file. A file that exists but cannot be read is left alone and the save fails.
bool saveSettingsFile(const fs::path& file, const Settings& values) {
    std::error_code error;
    std::string previous;
    const fs::file_type type = fs::status(file, error).type();
    if (type != fs::file_type::not_found) {
        // What cannot be looked at cannot be edited either.
        if (error || type == fs::file_type::directory)
            return false;
        const std::optional<std::string> bytes = os::readWholeFile(file);
        if (!bytes)
            return false;
        previous = *bytes;
    }
    // Nullopt covers more than broken files: a valid "pace = { retries = 3 }" lacks other keys and
    // takes no added lines, so it is also backed up and replaced.
    std::optional<std::string> text = settingsText(previous, values);
    if (!text) {
        // What the user wrote is kept before a fresh file replaces it.
        fs::path backup = file;
        backup += ".bak";
        // If the backup fails, the save stops before the settings file has been touched.
        if (!os::writeWholeFile(backup, previous))
            return false;
        // An empty previous text always yields a fresh file, so the optional holds a value when it
        // is dereferenced below.
        text = settingsText({}, values);
    }
    return os::writeWholeFile(file, *text);
}

} // namespace settings

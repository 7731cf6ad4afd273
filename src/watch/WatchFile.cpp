#include "watch/WatchFile.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include <toml++/toml.h>

#include "alerts/AlertRule.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"

namespace watch {
namespace fs = std::filesystem;
namespace {

using Problems = std::vector<FileProblem>;

int lineOf(const toml::key& key) {
    return static_cast<int>(key.source().begin.line);
}

// A criteria key and the member it fills.
struct CriteriaKey {
    const char* name;
    std::string results::CriteriaTexts::*text;
};
constexpr CriteriaKey kCriteriaKeys[] = {
    {"rate_low", &results::CriteriaTexts::rateLow},           {"rate_high", &results::CriteriaTexts::rateHigh},
    {"monthly_sales", &results::CriteriaTexts::monthlySales}, {"pages", &results::CriteriaTexts::pages},
    {"days_left", &results::CriteriaTexts::daysLeft},         {"price_low", &results::CriteriaTexts::priceLow},
    {"price_high", &results::CriteriaTexts::priceHigh},
};

const char* shopName(results::ShopType shop) {
    switch (shop) {
    case results::ShopType::Taobao:
        return "taobao";
    case results::ShopType::Tmall:
        return "tmall";
    default:
        return "all";
    }
}

// Reads a table's entries with one reader per key, collecting what is wrong.
class EntryReader {
public:
    EntryReader(std::string prefix, Problems& problems) : m_prefix(std::move(prefix)), m_problems(problems) {}

    void fault(int line, std::string_view key, std::string reason) {
        m_problems.push_back({line, m_prefix + std::string(key), std::move(reason)});
    }
    bool text(const toml::node& value, int line, std::string_view key, std::string& out) {
        if (const auto* string = value.as_string()) {
            if (string->get().find_first_of("\r\n") != std::string::npos) {
                fault(line, key, "cannot hold a line break");
                return false;
            }
            out = string->get();
            return true;
        }
        fault(line, key, "expected a quoted text");
        return false;
    }
    bool number(const toml::node& value, int line, std::string_view key, int maximum, int& out) {
        const auto* integer = value.as_integer();
        if (integer == nullptr || integer->get() < 0 || integer->get() > maximum) {
            fault(line, key, "expected a whole number from 0 to " + std::to_string(maximum));
            return false;
        }
        out = static_cast<int>(integer->get());
        return true;
    }
    bool texts(const toml::node& value, int line, std::string_view key, std::vector<std::string>& out) {
        const toml::array* array = value.as_array();
        if (array == nullptr) {
            fault(line, key, "expected a list of quoted texts, [\"a\", \"b\"]");
            return false;
        }
        out.clear();
        for (const toml::node& element : *array) {
            std::string item;
            if (!text(element, line, key, item))
                return false;
            out.push_back(item);
        }
        return true;
    }

private:
    std::string m_prefix;
    Problems& m_problems;
};

void readWatch(const std::string& name, int headerLine, const toml::table& entries, Watch& watch, Problems& problems) {
    EntryReader reader("watch." + name + ".", problems);
    const std::size_t problemsBefore = problems.size();
    std::vector<std::pair<int, std::string>> scheduleLines;
    watch.name = text::utf8ToGbk(name);
    watch.line = headerLine;
    if (const std::string problem = nameProblem(watch.name); !problem.empty())
        problems.push_back({headerLine, "watch." + name, problem});
    for (auto&& [entryKey, value] : entries) {
        const std::string key(entryKey.str());
        const int line = lineOf(entryKey);
        std::string textValue;
        int numberValue = 0;
        const auto criteria = std::find_if(std::begin(kCriteriaKeys), std::end(kCriteriaKeys),
                                           [&](const CriteriaKey& c) { return key == c.name; });
        if (criteria != std::end(kCriteriaKeys)) {
            if (reader.text(value, line, key, textValue))
                watch.criteria.*(criteria->text) = text::utf8ToGbk(textValue);
        } else if (key == "keywords") {
            std::vector<std::string> keywords;
            if (reader.texts(value, line, key, keywords)) {
                watch.keywords.clear();
                for (const std::string& keyword : keywords)
                    if (!keyword.empty())
                        watch.keywords.push_back(text::utf8ToGbk(keyword));
            }
        } else if (key == "shop") {
            if (reader.text(value, line, key, textValue)) {
                if (textValue == "all")
                    watch.shop = results::ShopType::All;
                else if (textValue == "taobao")
                    watch.shop = results::ShopType::Taobao;
                else if (textValue == "tmall")
                    watch.shop = results::ShopType::Tmall;
                else
                    reader.fault(line, key, "expected \"all\", \"taobao\" or \"tmall\"");
            }
        } else if (key == "search_base") {
            if (reader.text(value, line, key, textValue))
                watch.searchBase = text::utf8ToGbk(textValue);
        } else if (key == "interval_ms" || key == "jitter_ms") {
            if (reader.number(value, line, key, 600000, numberValue))
                (key == "interval_ms" ? watch.intervalMs : watch.jitterMs) = numberValue;
        } else if (key == "retries") {
            if (reader.number(value, line, key, 10, numberValue))
                watch.retries = numberValue;
        } else if (key == "proxy" || key == "proxy_user") {
            if (reader.text(value, line, key, textValue))
                (key == "proxy" ? watch.proxy : watch.proxyUser) = text::utf8ToGbk(textValue);
        } else if (key == "cookies_file") {
            if (reader.text(value, line, key, textValue))
                watch.cookiesFile = textValue;
        } else if (key == "template") {
            if (reader.text(value, line, key, textValue))
                watch.templateName = text::utf8ToGbk(textValue);
        } else if (key == "no_filter_keywords") {
            if (const auto* flag = value.as_boolean())
                watch.noFilterKeywords = flag->get();
            else
                reader.fault(line, key, "expected true or false (without quotes)");
        } else if (key == "every" || key == "at") {
            std::string reason;
            std::optional<Schedule> schedule;
            if (key == "every" && reader.text(value, line, key, textValue))
                schedule = parseEvery(textValue, reason);
            std::vector<std::string> times;
            if (key == "at" && reader.texts(value, line, key, times)) {
                std::string joined;
                for (const std::string& time : times)
                    joined += (joined.empty() ? "" : ",") + time;
                schedule = parseAt(joined, reason);
            }
            if (!schedule && !reason.empty())
                reader.fault(line, key, reason);
            scheduleLines.push_back({line, key});
            if (schedule)
                watch.schedule = *schedule;
        } else if (key == "notify") {
            reader.texts(value, line, key, watch.notify);
        } else if (key == "alerts") {
            std::vector<std::string> rules;
            if (reader.texts(value, line, key, rules)) {
                watch.alertRules.clear();
                for (const std::string& rule : rules) {
                    const auto parsed = alerts::parseRule(rule);
                    if (const std::string* reason = std::get_if<std::string>(&parsed))
                        reader.fault(line, key, *reason);
                    else
                        watch.alertRules.push_back(rule);
                }
            }
        } else if (key == "alert_after_failures") {
            if (reader.number(value, line, key, 1000, numberValue))
                watch.alertAfterFailures = numberValue;
        } else if (key == "alert_after_days") {
            if (reader.number(value, line, key, 3650, numberValue))
                watch.alertAfterDays = numberValue;
        } else {
            reader.fault(line, key, "unknown key");
        }
    }
    if (scheduleLines.size() > 1) {
        const auto& later = *std::max_element(scheduleLines.begin(), scheduleLines.end());
        reader.fault(later.first, later.second, "a watch has one schedule: every or at, not both");
    }
    // What is missing is said only of a table whose entries are otherwise right.
    if (problems.size() > problemsBefore)
        return;
    if (watch.keywords.empty())
        problems.push_back({headerLine, "watch." + name + ".keywords", "a watch needs search keywords"});
    else if (watch.schedule.empty())
        problems.push_back(
            {headerLine, "watch." + name, "a watch needs a schedule: every = \"6h\" or at = [\"08:30\"]"});
}

void readChannel(const std::string& name, int headerLine, const toml::table& entries, notify::Channel& channel,
                 Problems& problems) {
    EntryReader reader("channel." + name + ".", problems);
    const std::size_t problemsBefore = problems.size();
    channel.name = name;
    bool kindGiven = false;
    for (auto&& [entryKey, value] : entries) {
        const std::string key(entryKey.str());
        const int line = lineOf(entryKey);
        std::string textValue;
        if (key == "kind") {
            if (reader.text(value, line, key, textValue)) {
                kindGiven = notify::kindNamed(textValue, channel.kind);
                if (!kindGiven)
                    reader.fault(line, key, "expected wecom, dingtalk, feishu, webhook, email or command");
            }
        } else if (key == "url") {
            reader.text(value, line, key, channel.url);
        } else if (key == "token_variable") {
            reader.text(value, line, key, channel.tokenVariable);
        } else if (key == "secret_variable") {
            reader.text(value, line, key, channel.secretVariable);
        } else if (key == "max_items") {
            reader.number(value, line, key, 1000, channel.maxItems);
        } else if (key == "smtp_url") {
            reader.text(value, line, key, channel.smtpUrl);
        } else if (key == "from") {
            reader.text(value, line, key, channel.from);
        } else if (key == "to") {
            reader.texts(value, line, key, channel.to);
        } else if (key == "user") {
            reader.text(value, line, key, channel.user);
        } else if (key == "password_variable") {
            reader.text(value, line, key, channel.passwordVariable);
        } else if (key == "command") {
            reader.texts(value, line, key, channel.command);
        } else if (key == "password" || key == "token" || key == "secret" || key == "key") {
            reader.fault(line, key,
                         "secrets are not written in this file: give the name it is kept under (" + key +
                             "_variable; kestrava-collect watch secret set NAME, or an environment variable NAME)");
        } else {
            reader.fault(line, key, "unknown key");
        }
    }
    if (problems.size() > problemsBefore)
        return;
    if (!kindGiven) {
        problems.push_back({headerLine, "channel." + name + ".kind", "a channel needs its kind"});
        return;
    }
    if (channel.url.empty())
        channel.url = notify::defaultUrl(channel.kind);
    const auto need = [&](bool missing, const char* key, const char* reason) {
        if (missing)
            problems.push_back({headerLine, "channel." + name + "." + key, reason});
    };
    using notify::ChannelKind;
    need(channel.kind == ChannelKind::Webhook && channel.url.empty(), "url", "a webhook needs its url");
    need((channel.kind == ChannelKind::WeCom || channel.kind == ChannelKind::DingTalk ||
          channel.kind == ChannelKind::Feishu) &&
             channel.tokenVariable.empty(),
         "token_variable",
         "a robot needs the name its key or token is kept under (watch secret set NAME, or "
         "an environment variable)");
    need(channel.kind == ChannelKind::Email && channel.smtpUrl.empty(), "smtp_url",
         "e-mail needs smtp_url = \"smtp://host:587\" or \"smtps://host:465\"");
    need(channel.kind == ChannelKind::Email && (channel.from.empty() || channel.to.empty()), "to",
         "e-mail needs from and to");
    need(channel.kind == ChannelKind::Command && channel.command.empty(), "command",
         "a command channel needs command = [\"program\", \"argument\", ...]");
}

} // namespace

const Watch* WatchesFile::watchNamed(std::string_view name) const {
    for (const Watch& watch : watches)
        if (watch.name == name)
            return &watch;
    return nullptr;
}

const notify::Channel* WatchesFile::channelNamed(std::string_view name) const {
    for (const notify::Channel& channel : channels)
        if (channel.name == name)
            return &channel;
    return nullptr;
}

fs::path watchesFile(const fs::path& programDirectory) {
    return os::dataFolder(programDirectory) / "watches.toml";
}

std::string nameProblem(std::string_view name) {
    if (name.empty() || name.size() > 64)
        return "a watch's name has 1 to 64 bytes";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x80) {
            ++i; // a double-byte character
            continue;
        }
        if (!(std::isalnum(byte) || byte == '-' || byte == '_'))
            return "a watch's name holds letters, digits, Chinese characters, - and _ only";
    }
    return {};
}

WatchesFile parseWatches(const std::string& bytes) {
    WatchesFile file;
    file.found = true;
    file.text = bytes;
    Problems problems;
    toml::table document;
    try {
        document = toml::parse(std::string_view(bytes), std::string_view("watches.toml"));
    } catch (const toml::parse_error& error) {
        file.problem = FileProblem{static_cast<int>(error.source().begin.line), {}, std::string(error.description())};
        return file;
    }
    for (auto&& [tableKey, node] : document) {
        const std::string table(tableKey.str());
        const toml::table* entries = node.as_table();
        if ((table != "watch" && table != "channel") || entries == nullptr) {
            problems.push_back(
                {lineOf(tableKey), table, "unknown key: expected [watch.NAME] or [channel.NAME] tables"});
            continue;
        }
        for (auto&& [nameKey, inner] : *entries) {
            const std::string name(nameKey.str());
            const toml::table* fields = inner.as_table();
            if (fields == nullptr) {
                problems.push_back(
                    {lineOf(nameKey), table + "." + name, "expected a table [" + table + "." + name + "]"});
                continue;
            }
            if (table == "watch") {
                Watch watch;
                readWatch(name, lineOf(nameKey), *fields, watch, problems);
                file.watches.push_back(std::move(watch));
            } else {
                notify::Channel channel;
                readChannel(name, lineOf(nameKey), *fields, channel, problems);
                file.channels.push_back(std::move(channel));
            }
        }
    }
    // toml++ orders a table's keys by name; the file's order is the user's.
    std::stable_sort(file.watches.begin(), file.watches.end(),
                     [](const Watch& a, const Watch& b) { return a.line < b.line; });
    for (const Watch& watch : file.watches)
        for (const std::string& channel : watch.notify)
            if (file.channelNamed(channel) == nullptr)
                problems.push_back({0, "watch." + text::gbkToUtf8(watch.name) + ".notify",
                                    "no channel named \"" + channel + "\" ([channel." + channel + "])"});
    if (!problems.empty()) {
        // Problems found after the parse (a channel not defined) have no line: they go last.
        file.problem =
            *std::min_element(problems.begin(), problems.end(), [](const FileProblem& a, const FileProblem& b) {
                return (a.line == 0 ? 1 << 30 : a.line) < (b.line == 0 ? 1 << 30 : b.line);
            });
        file.watches.clear();
        file.channels.clear();
    }
    return file;
}

WatchesFile readWatchesFile(const fs::path& file) {
    const os::FileRead read = os::readFile(file);
    if (read.outcome == os::FileRead::Outcome::Missing)
        return {};
    if (read.outcome == os::FileRead::Outcome::Unreadable) {
        WatchesFile unreadable;
        unreadable.found = true;
        unreadable.problem = FileProblem{0, {}, "cannot be read"};
        return unreadable;
    }
    return parseWatches(read.bytes);
}

namespace {

// A TOML basic string of UTF-8 text.
std::string tomlQuoted(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string quotedList(const std::vector<std::string>& utf8) {
    std::string out = "[";
    for (std::size_t i = 0; i < utf8.size(); ++i)
        out += (i ? ", " : "") + tomlQuoted(utf8[i]);
    return out + "]";
}

std::string tableText(const Watch& watch) {
    std::string out = "[watch." + tomlQuoted(text::gbkToUtf8(watch.name)) + "]\n";
    std::vector<std::string> keywords;
    for (const std::string& keyword : watch.keywords)
        keywords.push_back(text::gbkToUtf8(keyword));
    out += "keywords = " + quotedList(keywords) + "\n";
    if (watch.schedule.everyMinutes > 0) {
        out += "every = " + tomlQuoted(everyText(watch.schedule.everyMinutes)) + "\n";
    } else {
        std::vector<std::string> times;
        for (int minute : watch.schedule.atMinutes)
            times.push_back(clockText(minute));
        out += "at = " + quotedList(times) + "\n";
    }
    for (const CriteriaKey& key : kCriteriaKeys)
        out += std::string(key.name) + " = " + tomlQuoted(text::gbkToUtf8(watch.criteria.*(key.text))) + "\n";
    out += std::string("shop = ") + tomlQuoted(shopName(watch.shop)) + "\n";
    if (!watch.searchBase.empty())
        out += "search_base = " + tomlQuoted(text::gbkToUtf8(watch.searchBase)) + "\n";
    if (watch.intervalMs)
        out += "interval_ms = " + std::to_string(*watch.intervalMs) + "\n";
    if (watch.jitterMs)
        out += "jitter_ms = " + std::to_string(*watch.jitterMs) + "\n";
    if (watch.retries)
        out += "retries = " + std::to_string(*watch.retries) + "\n";
    if (watch.proxy)
        out += "proxy = " + tomlQuoted(text::gbkToUtf8(*watch.proxy)) + "\n";
    if (watch.proxyUser)
        out += "proxy_user = " + tomlQuoted(text::gbkToUtf8(*watch.proxyUser)) + "\n";
    if (!watch.cookiesFile.empty())
        out += "cookies_file = " + tomlQuoted(watch.cookiesFile) + "\n";
    if (watch.noFilterKeywords)
        out += "no_filter_keywords = true\n";
    if (!watch.templateName.empty())
        out += "template = " + tomlQuoted(text::gbkToUtf8(watch.templateName)) + "\n";
    out += "notify = " + quotedList(watch.notify) + "\n";
    if (!watch.alertRules.empty())
        out += "alerts = " + quotedList(watch.alertRules) + "\n";
    if (watch.alertAfterFailures != Watch{}.alertAfterFailures)
        out += "alert_after_failures = " + std::to_string(watch.alertAfterFailures) + "\n";
    if (watch.alertAfterDays != Watch{}.alertAfterDays)
        out += "alert_after_days = " + std::to_string(watch.alertAfterDays) + "\n";
    return out;
}

constexpr const char* kFreshHeader =
    "# Kestrava's saved collections (kestrava-collect watch add/list/run/remove/test).\n"
    "# Channels are written by hand, for example:\n"
    "#   [channel.team]\n"
    "#   kind = \"wecom\"                     # wecom, dingtalk, feishu, webhook, email, command\n"
    "#   token_variable = \"TEAM_ROBOT_KEY\"  # the robot's key: kestrava-collect watch secret set TEAM_ROBOT_KEY,\n"
    "#                                      # or an environment variable of that name\n";

} // namespace

std::optional<std::string> withWatchAdded(const std::string& previous, const Watch& watch) {
    const bool fresh = previous.find_first_not_of(" \t\r\n") == std::string::npos;
    const WatchesFile before = fresh ? WatchesFile{} : parseWatches(previous);
    if (before.problem || before.watchNamed(watch.name) != nullptr)
        return std::nullopt;
    std::string text = fresh ? std::string(kFreshHeader) : previous;
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += "\n" + tableText(watch);
    const WatchesFile after = parseWatches(text);
    if (after.problem || after.watches.size() != before.watches.size() + 1 || after.watchNamed(watch.name) == nullptr)
        return std::nullopt;
    return text;
}

std::optional<std::string> withWatchRemoved(const std::string& previous, std::string_view name) {
    toml::table document;
    try {
        document = toml::parse(std::string_view(previous), std::string_view("watches.toml"));
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
    const toml::table* watches = document["watch"].as_table();
    const std::string utf8Name = text::gbkToUtf8(name);
    const toml::table* entries = watches != nullptr ? document["watch"][utf8Name].as_table() : nullptr;
    if (entries == nullptr || entries->is_inline())
        return std::nullopt;
    // Lines from the table's header to its last entry.
    const auto firstLine = static_cast<std::size_t>(entries->source().begin.line);
    std::size_t lastLine = firstLine;
    for (auto&& [key, node] : *entries)
        lastLine = std::max(lastLine, static_cast<std::size_t>(node.source().end.line));
    std::string text;
    std::size_t line = 1;
    std::size_t at = 0;
    while (at < previous.size()) {
        const std::size_t end = previous.find('\n', at);
        const std::size_t next = end == std::string::npos ? previous.size() : end + 1;
        if (line < firstLine || line > lastLine)
            text.append(previous, at, next - at);
        at = next;
        ++line;
    }
    const WatchesFile after = parseWatches(text);
    if (after.watchNamed(name) != nullptr)
        return std::nullopt;
    return text;
}

} // namespace watch

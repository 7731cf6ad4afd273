#include "notify/Digest.h"

#include <cstdio>
#include <ctime>

#include "os/LocalTime.h"
#include "text/Codepage.h"

namespace notify {
namespace {

std::string localText(std::int64_t seconds, const char* format) {
    const std::tm local = os::localTime(static_cast<std::time_t>(seconds));
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

std::string utf8(const std::string& gbk) {
    return text::gbkToUtf8(gbk);
}

std::string itemLine(std::size_t number, const results::Row& row) {
    return std::to_string(number) + ". " + utf8(row[results::kTitleColumn]) + std::string(" | 佣金 ") +
           utf8(row[results::kCommissionColumn]) + std::string(" | 佣金比率 ") + utf8(row[8]) + "% | " +
           utf8(row[results::kLinkColumn]) + "\n";
}

// An alert as a line of the chat text: "【提醒】price-down:10 标题 12.00 → 9.90 链接".
std::string alertLine(const ItemAlert& alert) {
    std::string line = "【提醒】";
    line += utf8(alert.rule);
    line += ' ';
    line += utf8(alert.title);
    if (!alert.before.empty() || !alert.after.empty()) {
        line += ' ';
        line += utf8(alert.before);
        line += " → ";
        line += utf8(alert.after);
    }
    line += ' ';
    line += utf8(alert.link);
    return line + "\n";
}

// A post as a block of the chat text: parted from the one before by an empty line, ended by LF.
std::string postBlock(std::size_t index, std::string post) {
    while (!post.empty() && post.back() == '\n')
        post.pop_back();
    return (index > 0 ? "\n" : "") + post + "\n";
}

const char* kindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Digest:
        return "digest";
    case MessageKind::Test:
        return "test";
    case MessageKind::Failing:
        return "failing";
    case MessageKind::WorkingAgain:
        return "working_again";
    }
    return "";
}

} // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The texts below are UTF-8 as written: the chat services take UTF-8.
std::string messageText(const Message& message, int maxItems, std::size_t maxBytes) {
    const std::string name = utf8(message.watchName);
    const std::string when = localText(message.when, "%Y-%m-%d %H:%M");
    std::string head = std::string("【Kestrava】") + name + " " + when + "\n";
    switch (message.kind) {
    case MessageKind::Test:
        return head + std::string("测试消息：这个频道能收到定时采集的结果。") + "\n";
    case MessageKind::Failing:
        if (message.daysWithoutSuccess > 0)
            return head + std::string("定时采集已 ") + std::to_string(message.daysWithoutSuccess) +
                   std::string(" 天没有成功（连续失败 ") + std::to_string(message.failuresInRow) +
                   std::string(" 次），最近一次：") + message.lastOutcomeChinese + "\n";
        return head + std::string("定时采集连续失败 ") + std::to_string(message.failuresInRow) +
               std::string(" 次，最近一次：") + message.lastOutcomeChinese + "\n";
    case MessageKind::WorkingAgain:
        return head + std::string("定时采集恢复正常：采集 ") + std::to_string(message.rows) + std::string(" 件，新 ") +
               std::to_string(message.newItems) + std::string(" 件。") + "\n";
    case MessageKind::Digest:
        break;
    }
    head += std::string("采集 ") + std::to_string(message.rows) + std::string(" 件，新 ") +
            std::to_string(message.newItems) + std::string(" 件，失败页 ") + std::to_string(message.failedPages) + "\n";
    std::string body;
    // Room kept for the closing lines, whatever N they say.
    const std::size_t tailRoom = 80;
    const std::size_t budget = maxItems > 0 ? static_cast<std::size_t>(maxItems) : 0;
    std::size_t alertsShown = 0;
    for (; alertsShown < message.alerts.size() && alertsShown < budget; ++alertsShown) {
        const std::string line = alertLine(message.alerts[alertsShown]);
        if (head.size() + body.size() + line.size() + tailRoom > maxBytes)
            break;
        body += line;
    }
    const bool alertsCut = alertsShown < message.alerts.size();
    if (alertsShown > 0 && !message.items.empty())
        body += "\n";
    std::size_t shown = 0;
    const std::size_t total = message.items.size();
    for (; !alertsCut && shown < total && alertsShown + shown < budget; ++shown) {
        const std::string line = shown < message.posts.size() ? postBlock(shown, message.posts[shown])
                                                              : itemLine(shown + 1, message.items[shown]);
        if (head.size() + body.size() + line.size() + tailRoom > maxBytes)
            break;
        body += line;
    }
    if (alertsCut)
        body += std::string("及另外 ") + std::to_string(message.alerts.size() - alertsShown) + std::string(" 条提醒") +
                "\n";
    if (shown < total)
        body += std::string("及另外 ") + std::to_string(total - shown) + std::string(" 件") + "\n";
    return head + body;
}

std::string messageJson(const Message& message) {
    static constexpr const char* kFields[results::kColumnCount] = {
        "number",    "title", "promotions", "monthly_sales",   "expenditure",
        "days_left", "price", "commission", "commission_rate", "link"};
    std::string out = "{\"kind\":\"" + std::string(kindName(message.kind)) + "\"";
    out += ",\"watch\":" + jsonString(utf8(message.watchName));
    out += ",\"when\":" + jsonString(localText(message.when, "%Y-%m-%d %H:%M:%S"));
    out += ",\"when_unix\":" + std::to_string(message.when);
    out += ",\"rows\":" + std::to_string(message.rows);
    out += ",\"new\":" + std::to_string(message.newItems);
    out += ",\"failed_pages\":" + std::to_string(message.failedPages);
    out += ",\"failures_in_row\":" + std::to_string(message.failuresInRow);
    out += ",\"last_outcome\":" + jsonString(message.lastOutcome);
    out += ",\"last_outcome_zh\":" + jsonString(message.lastOutcomeChinese);
    out += ",\"alerts\":[";
    for (std::size_t i = 0; i < message.alerts.size(); ++i) {
        const ItemAlert& alert = message.alerts[i];
        out += std::string(i ? "," : "") + "{\"rule\":" + jsonString(utf8(alert.rule));
        out += ",\"title\":" + jsonString(utf8(alert.title)) + ",\"link\":" + jsonString(utf8(alert.link));
        out += ",\"before\":" + jsonString(utf8(alert.before)) + ",\"after\":" + jsonString(utf8(alert.after)) + "}";
    }
    out += "],\"items\":[";
    for (std::size_t i = 0; i < message.items.size(); ++i) {
        out += i ? ",{" : "{";
        for (int column = 0; column < results::kColumnCount; ++column)
            out += std::string(column ? "," : "") + "\"" + kFields[column] +
                   "\":" + jsonString(utf8(message.items[i][column]));
        if (i < message.posts.size())
            out += ",\"post\":" + jsonString(message.posts[i]);
        out += "}";
    }
    return out + "]}";
}

} // namespace notify

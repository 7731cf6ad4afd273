#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where a saved collection tells what it found. Secrets are never held here: only the names they
// are kept under, in the system's credential store or as environment variables.
namespace notify {

enum class ChannelKind {
    WeCom,    // 企业微信 group robot: POST <url>?key=<key>, {"msgtype":"markdown",...}
    DingTalk, // 钉钉 custom robot: POST <url>?access_token=<token>[&timestamp=&sign=]
    Feishu,   // 飞书 custom bot: POST <url>/<token>, signed in the body where a secret is set
    Webhook,  // any address: POST of the digest as JSON, every field of every new item
    Email,    // SMTP with STARTTLS or TLS
    Command,  // a program run with the digest as JSON on its standard input
};

/// The kind's name in watches.toml: "wecom", "dingtalk", "feishu", "webhook", "email", "command".
const char* kindName(ChannelKind kind);
/// The kind a name in watches.toml stands for; false for an unknown name.
bool kindNamed(std::string_view name, ChannelKind& kind);

/// One channel, as [channel.NAME] in watches.toml describes it. Texts UTF-8 (addresses, names).
struct Channel {
    std::string name;
    ChannelKind kind = ChannelKind::Webhook;
    /// The robot's or webhook's address without its secret part (the official address when
    /// left out for the three robots).
    std::string url;
    /// The name of the robot's key or token (in the credential store, else the environment) (企业微信 key, 钉钉
    /// access_token, 飞书 hook token) or a webhook's bearer token; empty: none.
    std::string tokenVariable;
    /// The name of the signing secret (钉钉, 飞书), looked up as the token's; empty: unsigned.
    std::string secretVariable;
    /// At most this many items in one message; the rest are said as "及另外 N 件".
    int maxItems = 20;
    // E-mail: smtp://host:port (STARTTLS required) or smtps://host:port (TLS).
    std::string smtpUrl;
    std::string from;
    std::vector<std::string> to;
    std::string user;
    std::string passwordVariable;
    // Command: the program and its arguments, run without a shell.
    std::vector<std::string> command;
};

/// The address the robot kinds post to when the channel names none.
std::string defaultUrl(ChannelKind kind);

} // namespace notify

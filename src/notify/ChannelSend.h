#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "notify/Channel.h"
#include "notify/Digest.h"
#include "settings/Settings.h"

namespace notify {

/// How a message is sent, from the settings a run has.
struct SendSettings {
    /// Further tries after no answer, a 429 or a 5xx, with a wait that starts at retryWaitMs
    /// and doubles; as the search requests are retried.
    int retries = 0;
    int retryWaitMs = 1000;
    /// The longest wait for a connection and for each chunk of the answer.
    long waitMs = 15000;
    settings::Proxy proxy;
    /// The moment the signatures carry, milliseconds since 1970.
    std::int64_t nowMs = 0;
    /// Finds a channel's secret by its name; when not set, the system's credential store and
    /// then the environment variable of that name.
    std::function<std::optional<std::string>(const std::string&)> secret;
};

/// What a channel answered.
struct SendResult {
    bool ok = false;
    /// For the user, in English: "HTTP 200, errcode 0", "no answer", "exit status 3". Never
    /// holds a secret: every secret of the channel is blotted out of it.
    std::string answer;
};

/// Sends `message` to `channel`: the robots' and the webhook's JSON by HTTP POST (checked by
/// status and the robot's own errcode or code), e-mail by SMTP, a command with the JSON on its
/// standard input (exit status 0 is success).
SendResult sendMessage(const Channel& channel, const Message& message, const SendSettings& settings);

/// The most bytes a chat text may have for each kind (the services' limits, with room).
std::size_t textLimit(ChannelKind kind);

} // namespace notify

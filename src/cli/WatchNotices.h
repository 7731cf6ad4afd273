#pragma once

#include <cstdint>
#include <string>

#include "cli/CollectCommand.h"
#include "cli/WatchAccess.h"
#include "notify/Digest.h"
#include "watch/RunOutcome.h"
#include "watch/Watch.h"

// What `watch run` and `watch test` tell a watch's channels, and what each channel answered.
namespace cli {

/// After a run of `saved`: notes it in the watches' state (its outcome, its run in the history,
/// the failure streak),
/// then sends each channel the digest when new items were found or alert rules fired (the
/// alerts first), and the alert the streak calls for. The items of a digest that reached a
/// channel are marked posted in the history. Each channel's answer is said on standard error. Answers false when a
/// channel could not be told (the run itself is kept).
bool tellChannels(const WatchContext& context, const watch::Watch& saved, const CollectOutcome& outcome,
                  const watch::RunOutcome& said, std::int64_t now);

/// Sends `message` to every channel of `saved`, saying each answer; false when one failed.
/// `toldCount`, when given, learns how many channels were told.
bool sendToChannels(const WatchContext& context, const watch::Watch& saved, const notify::Message& message,
                    const char* command, int* toldCount = nullptr);

} // namespace cli

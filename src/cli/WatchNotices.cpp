#include "cli/WatchNotices.h"

#include <chrono>
#include <iostream>

#include "cli/TerminalText.h"
#include "notify/ChannelSend.h"
#include "settings/SettingsFile.h"
#include "watch/WatchState.h"

namespace cli {

bool sendToChannels(const WatchContext& context, const watch::Watch& saved, const notify::Message& message,
                    const char* command) {
    // Sent as the search requests go: the settings file's retries and proxy, the watch's over them.
    const settings::Settings values =
        settings::readSettingsFile(settings::settingsFile(context.programDirectory), settings::defaults()).values;
    notify::SendSettings send;
    send.retries = saved.retries.value_or(values.pace.retries);
    send.retryWaitMs = values.pace.retryWaitMs;
    send.proxy = values.proxy;
    send.nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    bool allTold = true;
    for (const std::string& name : saved.notify) {
        const notify::Channel* channel = context.watches.channelNamed(name);
        if (channel == nullptr)
            continue;
        const notify::SendResult result = notify::sendMessage(*channel, message, send);
        std::cerr << "kestrava-collect watch " << command << ": channel " << terminalSafe(name) << " ("
                  << notify::kindName(channel->kind) << "): " << (result.ok ? "told" : "NOT told") << ", "
                  << terminalSafe(result.answer) << "\n";
        allTold = allTold && result.ok;
    }
    return allTold;
}

bool tellChannels(const WatchContext& context, const watch::Watch& saved, int status, const CollectOutcome& outcome,
                  bool succeeded, const std::string& outcomeLine, std::int64_t now) {
    (void)status;
    const std::filesystem::path stateFile = watch::watchStateFile(context.programDirectory);
    auto states = watch::readWatchStates(stateFile);
    watch::WatchState& state = states[saved.name];
    const watch::Alert alert = watch::noteRun(state, saved, succeeded, outcomeLine, now);

    notify::Message message;
    message.watchName = saved.name;
    message.when = now;
    message.rows = outcome.rows;
    message.newItems = static_cast<int>(outcome.keptRows.size());
    message.failedPages = outcome.counts.failed();
    message.failuresInRow = state.failuresInRow;
    message.lastOutcome = outcomeLine;
    bool told = true;
    if (succeeded && !outcome.keptRows.empty()) {
        message.items = outcome.keptRows;
        told = sendToChannels(context, saved, message, "run") && told;
    }
    if (alert != watch::Alert::None) {
        notify::Message notice = message;
        notice.items.clear();
        notice.kind = alert == watch::Alert::Failing ? notify::MessageKind::Failing : notify::MessageKind::WorkingAgain;
        told = sendToChannels(context, saved, notice, "run") && told;
    }
    if (!told)
        state.lastOutcome += ", a channel was not told";
    if (!watch::writeWatchStates(stateFile, states))
        std::cerr << "kestrava-collect watch run: cannot write " << stateFile.string() << "\n";
    return told;
}

} // namespace cli

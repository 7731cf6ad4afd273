/*
 * Tells a watch's channels how a run went and records it in the watch state file. tellChannels is
 * the entry for a finished run: it updates the state, builds one message, sends a digest when
 * there are new items or alerts, and sends a notice when the watch starts failing or works again.
 * Both go through sendToChannels, which can also be called on its own. The state is written last,
 * because it also records whether the channels could be told.
 */
#include "cli/WatchNotices.h"

#include <chrono>
#include <ctime>
#include <iostream>

#include "cli/TerminalText.h"
#include "history/HistoryStore.h"
#include "history/RunRecorder.h"
#include "notify/ChannelSend.h"
#include "posts/PostText.h"
#include "posts/TemplateFile.h"
#include "settings/SettingsFile.h"
#include "text/Codepage.h"
#include "watch/WatchState.h"

namespace cli {

bool sendToChannels(const WatchContext& context, const watch::Watch& saved, const notify::Message& message,
                    const char* command, int* toldCount) {
    // Sent as the search requests go: the settings file's retries and proxy, the watch's over them.
    const settings::Settings values =
        settings::readSettingsFile(settings::settingsFile(context.programDirectory), settings::defaults()).values;
    notify::SendSettings send;
    // value_or asks whether the watch has a value, not whether it is zero: a watch with 0 retries
    // sends with 0 even when the settings say 3.
    send.retries = saved.retries.value_or(values.pace.retries);
    send.retryWaitMs = values.pace.retryWaitMs;
    send.proxy = values.proxy;
    send.nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Stays true for a watch without channels, since nothing failed.
    bool allTold = true;
    for (const std::string& name : saved.notify) {
        const notify::Channel* channel = context.watches.channelNamed(name);
        if (channel == nullptr)
            continue;
        // One channel's failure does not stop the loop; the others still get the message, and the
        // failure shows in the answer.
        const notify::SendResult result = notify::sendMessage(*channel, message, send);
        std::cerr << "kestrava-collect watch " << command << ": channel " << terminalSafe(name) << " ("
                  << notify::kindName(channel->kind) << "): " << (result.ok ? "told" : "NOT told") << ", "
                  << terminalSafe(result.answer) << "\n";
        allTold = allTold && result.ok;
        // Adds to the caller's count without resetting it, so the caller must start it at 0. The
        // count tells a partial success from none, which the returned bool cannot.
        if (toldCount != nullptr && result.ok)
            ++*toldCount;
    }
    return allTold;
}

namespace {

// Each item's post made with the watch's template; none (the items said as lines) after saying
// why when the template cannot be had.
std::vector<std::string> itemPosts(const WatchContext& context, const watch::Watch& saved,
                                   const std::vector<results::Row>& items, std::int64_t now) {
    const std::filesystem::path file = posts::templatesFile(context.programDirectory);
    const posts::TemplateChoice choice = posts::chooseTemplate(file, posts::readTemplateFile(file), saved.templateName);
    if (!choice.chosen) {
        std::cerr << "kestrava-collect watch run: the digest lists its items without a template: "
                  << toTerminal(choice.problem, context.shown) << "\n";
        return {};
    }
    std::vector<std::string> made;
    // The rendered posts are converted from GBK to UTF-8 for the message. The same now is used for
    // the date of every post.
    for (const posts::PostItem& item : posts::postItems(items, {}, posts::postDate(static_cast<std::time_t>(now))))
        made.push_back(text::gbkToUtf8(choice.chosen->render(item)));
    return made;
}

// The run's alerts as the digest tells them.
std::vector<notify::ItemAlert> digestAlerts(const std::vector<alerts::ItemAlert>& given) {
    std::vector<notify::ItemAlert> out;
    for (const alerts::ItemAlert& alert : given)
        out.push_back({alert.alert.rule, alert.title, alert.link, alert.alert.before, alert.alert.after});
    return out;
}

// The digest's items are the groups' now: remembered as posted, so that the window marks them
// and `history posted` lists them. A history that cannot take it is said, the run is kept.
void markDigestPosted(const WatchContext& context, const std::vector<results::Row>& items) {
    std::vector<std::string> links;
    for (const results::Row& item : items)
        links.push_back(item[results::kLinkColumn]);
    // A digest sent for its alerts alone has no items, and the history is then not opened.
    if (links.empty())
        return;
    history::HistoryStore store;
    // The && keeps markPosted from running on a store that did not open. Either failure is only
    // reported, as the digest has been sent by now.
    const bool marked = store.open(history::historyFile(context.programDirectory), false).opened() &&
                        store.markPosted(links, history::PostedHow::Digest, history::nowMs());
    if (!marked)
        std::cerr << "kestrava-collect watch run: the digest's items could not be marked posted in the history: "
                  << store.lastError() << "\n";
}

} // namespace

bool tellChannels(const WatchContext& context, const watch::Watch& saved, const CollectOutcome& outcome,
                  const watch::RunOutcome& said, std::int64_t now) {
    const std::filesystem::path stateFile = watch::watchStateFile(context.programDirectory);
    // All the watches' states are read, one is changed and all are written back, so the other
    // watches keep theirs. operator[] makes an empty state for a watch on its first run.
    auto states = watch::readWatchStates(stateFile);
    watch::WatchState& state = states[saved.name];
    const bool succeeded = watch::succeeded(said);
    // Must come before the message is filled: failuresInRow and daysWithoutSuccess are taken from
    // the state after noteRun has had it. Its answer decides below whether a notice is sent.
    const watch::Alert alert = watch::noteRun(state, saved, succeeded, watch::outcomeEnglish(said), now);
    state.historyRun = outcome.historyRun;
    state.outcome = said;

    notify::Message message;
    message.watchName = saved.name;
    message.when = now;
    message.rows = outcome.rows;
    message.newItems = static_cast<int>(outcome.keptRows.size());
    message.failedPages = outcome.counts.failed();
    message.failuresInRow = state.failuresInRow;
    message.daysWithoutSuccess = watch::daysWithoutSuccess(state, saved, now);
    message.lastOutcome = watch::outcomeEnglish(said);
    message.lastOutcomeChinese = watch::outcomeChinese(said);
    bool told = true;
    // A watch with no channel tells nobody: its digest is not made.
    if (succeeded && !saved.notify.empty() && (!outcome.keptRows.empty() || !outcome.alerts.empty())) {
        message.alerts = digestAlerts(outcome.alerts);
        message.items = outcome.keptRows;
        message.posts = itemPosts(context, saved, message.items, now);
        int toldCount = 0;
        // The call stands before "&& told" so that it runs whatever told holds. The notice below
        // does the same, and is therefore still sent after a failed digest.
        told = sendToChannels(context, saved, message, "run", &toldCount) && told;
        // One channel reached is enough to mark the items. When none was, they stay unmarked.
        if (toldCount > 0)
            markDigestPosted(context, message.items);
    }
    if (alert != watch::Alert::None) {
        // The notice is a copy with the items taken out and its kind set; the digest's message
        // stays unchanged.
        notify::Message notice = message;
        notice.items.clear();
        notice.kind = alert == watch::Alert::Failing ? notify::MessageKind::Failing : notify::MessageKind::WorkingAgain;
        told = sendToChannels(context, saved, notice, "run") && told;
    }
    if (!told) {
        // The run's own outcome is kept and only marked with the channels' failure. Text and
        // outcome are replaced together, so that the state does not hold two different answers.
        watch::RunOutcome withChannels = said;
        withChannels.channelsFailed = true;
        state.lastOutcome = watch::outcomeEnglish(withChannels);
        state.outcome = withChannels;
    }
    state.channelsFailed = !told;
    // A state that cannot be written is reported but does not change the result, which speaks of
    // the channels only.
    if (!watch::writeWatchStates(stateFile, states))
        std::cerr << "kestrava-collect watch run: cannot write " << stateFile.string() << "\n";
    return told;
}

} // namespace cli

/*
 * Turns the result of one run into words, and its kind into a stored name and back. The two
 * wording functions each switch on the kind, use the exit status or counts where that kind has
 * them, then add the note about channels. The name lookups share one table, so a name that is
 * written can be read back to the same kind.
 */
#include "watch/RunOutcome.h"

#include <string>

namespace watch {

// Both functions go through the kinds in the same order, so a reason added to one is seen
// missing in the other.
std::string outcomeEnglish(const RunOutcome& outcome) {
    // The switch has no default: a kind left out of it would give an empty text.
    std::string text;
    switch (outcome.kind) {
    case OutcomeKind::Locked:
        text = "not run: another run held the lock";
        break;
    case OutcomeKind::Refused:
        text = std::string("not run: refused (exit ") + std::to_string(outcome.exitStatus) + ")";
        break;
    case OutcomeKind::Interrupted:
        text = "interrupted";
        break;
    case OutcomeKind::EveryPageFailed:
        text = "failed: every page failed";
        break;
    case OutcomeKind::Faulted:
        text = std::string("ran, then failed (exit ") + std::to_string(outcome.exitStatus) + ")";
        break;
    case OutcomeKind::Done:
        // Counts are worded for this kind alone; a default RunOutcome reads "0 rows, 0 new".
        text = std::to_string(outcome.rows) + " rows, " + std::to_string(outcome.newItems) + " new";
        if (outcome.failedPages > 0)
            text += std::string(", ") + std::to_string(outcome.failedPages) + " pages failed";
        break;
    }
    // Stands outside the switch because a channel can fail after a run of any kind, a locked one
    // included.
    if (outcome.channelsFailed)
        text += ", a channel was not told";
    return text;
}

std::string outcomeChinese(const RunOutcome& outcome) {
    std::string text;
    switch (outcome.kind) {
    case OutcomeKind::Locked:
        text = "未运行：另一次采集占用着锁";
        break;
    case OutcomeKind::Refused:
        text = std::string("未运行：被拒绝（退出状态 ") + std::to_string(outcome.exitStatus) + "）";
        break;
    case OutcomeKind::Interrupted:
        text = "被中断";
        break;
    case OutcomeKind::EveryPageFailed:
        text = "失败：每一页都失败";
        break;
    case OutcomeKind::Faulted:
        text = std::string("运行出错（退出状态 ") + std::to_string(outcome.exitStatus) + "）";
        break;
    case OutcomeKind::Done:
        text =
            std::string("采集 ") + std::to_string(outcome.rows) + " 件，新 " + std::to_string(outcome.newItems) + " 件";
        if (outcome.failedPages > 0)
            text += std::string("，失败页 ") + std::to_string(outcome.failedPages);
        break;
    }
    if (outcome.channelsFailed)
        text += "，有频道未收到通知";
    return text;
}

namespace {

struct KindName {
    OutcomeKind kind;
    const char* name;
};
// Searched in both directions, so kinds and names must each stay distinct. Changing a name makes
// states saved under the old one unknown to outcomeKindNamed().
constexpr KindName kKindNames[] = {
    {OutcomeKind::Done, "done"},
    {OutcomeKind::Locked, "locked"},
    {OutcomeKind::Refused, "refused"},
    {OutcomeKind::Interrupted, "interrupted"},
    {OutcomeKind::EveryPageFailed, "every_page_failed"},
    {OutcomeKind::Faulted, "faulted"},
};

} // namespace

const char* outcomeKindName(OutcomeKind kind) {
    for (const KindName& entry : kKindNames)
        if (entry.kind == kind)
            return entry.name;
    return "";
}

bool outcomeKindNamed(std::string_view name, OutcomeKind& kind) {
    for (const KindName& entry : kKindNames)
        if (name == entry.name) {
            // Written on a match only; for an unknown name the caller's value stays as it was.
            kind = entry.kind;
            return true;
        }
    return false;
}

// Failed pages and untold channels do not count against a run, while Locked and Interrupted are no
// success.
bool succeeded(const RunOutcome& outcome) {
    return outcome.kind == OutcomeKind::Done;
}

} // namespace watch

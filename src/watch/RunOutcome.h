#pragma once

#include <string>
#include <string_view>

// What one run of a saved collection came to, and its words: English for the command line
// (`watch list`, `watch run`), Chinese for the groups' digests and alerts. The one home of
// these reasons, so that the two languages say the same things.
namespace watch {

enum class OutcomeKind {
    Done,            // it ran; some pages may have failed
    Locked,          // not run: another run held the history's lock
    Refused,         // not run: a setting, an option or a file refused it (exitStatus says)
    Interrupted,     // stopped before its end
    EveryPageFailed, // it ran and every page failed
    Faulted,         // it ran, then ended with a fault (an output that could not be written; exitStatus says)
};

struct RunOutcome {
    OutcomeKind kind = OutcomeKind::Done;
    int exitStatus = 0; // for Refused and Faulted
    long long rows = 0;
    long long newItems = 0;
    long long failedPages = 0;
    /// A channel could not be told of it.
    bool channelsFailed = false;
};

/// "12 rows, 3 new, 1 pages failed", "failed: every page failed", "not run: another run held
/// the lock", "not run: refused (exit 2)", "interrupted", "ran, then failed (exit 2)"; ", a channel was not told"
/// after.
std::string outcomeEnglish(const RunOutcome& outcome);

/// The same in Chinese (UTF-8, as the chat texts are sent): "采集 12 件，新 3 件，失败页 1",
/// "失败：每一页都失败", "未运行：另一次采集占用着锁", "未运行：被拒绝（退出状态 2）", "被中断", "运行出错（退出状态
/// 2）"; "，有频道未收到通知" after.
std::string outcomeChinese(const RunOutcome& outcome);

/// The kind's name in data/watches-state.toml: "done", "locked", "refused", "interrupted",
/// "every_page_failed", "faulted".
const char* outcomeKindName(OutcomeKind kind);
/// The kind a name stands for; false for an unknown one.
bool outcomeKindNamed(std::string_view name, OutcomeKind& kind);

/// Whether the run counts as a success for the failure streak: it ran to its end and some page answered.
bool succeeded(const RunOutcome& outcome);

} // namespace watch

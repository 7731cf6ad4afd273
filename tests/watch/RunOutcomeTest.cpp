// The outcome of a watch's run in both of its languages: the command line's English and the
// groups' Chinese say the same reason, with the same figures.
#include <gtest/gtest.h>

#include "watch/RunOutcome.h"

namespace {

using watch::OutcomeKind;
using watch::RunOutcome;

// Puts one table of outcomes through the English wording, the Chinese wording and the success
// verdict, so the three cannot drift apart for the same input. The verdict follows the kind here:
// the Done row that carries 5 and two failed pages still counts as a success.
TEST(RunOutcome, EachReasonReadsTheSameInEnglishAndChinese) {
    struct Case {
        RunOutcome outcome;
        const char* english;
        const char* chinese;
        bool succeeded;
    };
    // The second figure appears in the text only for Refused and Faulted, as the exit status.
    // Faulted leaves out its 9 rows, while the last flag adds its clause to a success and a
    // failure alike.
    const Case cases[] = {
        {{OutcomeKind::Done, 0, 40, 3, 0, false}, "40 rows, 3 new", "采集 40 件，新 3 件", true},
        {{OutcomeKind::Done, 5, 12, 0, 2, false},
         "12 rows, 0 new, 2 pages failed",
         "采集 12 件，新 0 件，失败页 2",
         true},
        {{OutcomeKind::Done, 0, 7, 7, 0, true},
         "7 rows, 7 new, a channel was not told",
         "采集 7 件，新 7 件，有频道未收到通知",
         true},
        {{OutcomeKind::Locked, 75, 0, 0, 0, false},
         "not run: another run held the lock",
         "未运行：另一次采集占用着锁",
         false},
        {{OutcomeKind::Refused, 2, 0, 0, 0, false}, "not run: refused (exit 2)", "未运行：被拒绝（退出状态 2）", false},
        {{OutcomeKind::Interrupted, 130, 4, 1, 0, false}, "interrupted", "被中断", false},
        {{OutcomeKind::EveryPageFailed, 3, 0, 0, 3, true},
         "failed: every page failed, a channel was not told",
         "失败：每一页都失败，有频道未收到通知",
         false},
        {{OutcomeKind::Faulted, 2, 9, 9, 0, false}, "ran, then failed (exit 2)", "运行出错（退出状态 2）", false},
    };
    // The English text labels the later checks, which names the failing row.
    for (const Case& c : cases) {
        EXPECT_EQ(watch::outcomeEnglish(c.outcome), c.english);
        EXPECT_EQ(watch::outcomeChinese(c.outcome), c.chinese) << c.english;
        EXPECT_EQ(watch::succeeded(c.outcome), c.succeeded) << c.english;
    }
}

} // namespace

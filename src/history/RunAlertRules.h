#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "alerts/AlertRule.h"

namespace history {

/// The rules a run's alerts are decided by while its rows are recorded, and the memories they
/// heed: an item alerts at most once per rule per `capDays` days, and `new` leaves out items
/// posted within `postedDays` days unless `includePosted`.
struct RunAlertRules {
    std::vector<alerts::Rule> rules;
    int capDays = 7;
    int postedDays = 7;
    bool includePosted = false;
};

/// How an item came to be posted, as the history keeps it.
enum class PostedHow { Copied = 1, Exported = 2, Digest = 3 };

/// One item posted: its link and title (GBK, the title as the history knew it then), when
/// (milliseconds since 1970, UTC) and how.
struct PostedItem {
    std::string link;
    std::string title;
    std::int64_t postedMs = 0;
    PostedHow how = PostedHow::Exported;
};

/// The word for how an item was posted: "copied", "exported" or "digest".
const char* postedHowName(PostedHow how);

} // namespace history

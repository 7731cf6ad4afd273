#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "results/RowStore.h"

namespace windowcore {

/// Which rows of the results list carry a mark besides the new rows' tint, for both windows:
/// an item posted within the settings' days (posts.posted_days) and an item that alerted in the
/// run the list shows (the last recorded one, or one loaded from 采集记录…). The marks lead the
/// 序号 cell as the list shows it, and only there: the cell texts that copies and exports read
/// stay as they are. Texts are GBK.
class RowMarks {
public:
    /// The marks a row's link carries, as bits.
    enum Mark : unsigned { None = 0, Posted = 1, Alerted = 2 };

    /// The marks as the program's history (data/history.sqlite) gives them at `nowMs`
    /// (milliseconds since 1970, UTC): the links posted within `postedDays` days, and the links
    /// alerted in run `run` (the last run recorded when none is given). No marks without a
    /// history, or when it cannot be read; none is made for it.
    static RowMarks read(const std::filesystem::path& programDirectory, int postedDays, std::int64_t nowMs,
                         std::optional<std::int64_t> run = std::nullopt);

    /// The marks of the row with this link.
    unsigned marksOf(const std::string& link) const;
    /// True when no link carries a mark.
    bool empty() const { return m_posted.empty() && m_alerted.empty(); }

    /// What the list shows in `column` of row `row` of `rows`: the cell, led in 序号 by the row's
    /// marks (alertedSign(), then postedSign()). The answer views the cell, or `scratch` when
    /// marks lead it.
    std::string_view shownCell(const results::RowStore& rows, int row, int column, std::string& scratch) const;

    /// The sign of an item that alerted in the run the list shows: ★
    static const std::string& alertedSign();
    /// The sign of an item posted lately: √
    static const std::string& postedSign();

private:
    std::unordered_set<std::string> m_posted;
    std::unordered_set<std::string> m_alerted;
};

} // namespace windowcore

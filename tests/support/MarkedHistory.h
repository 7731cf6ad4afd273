#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "results/ResultsList.h"

namespace testsupport {

/// The link of test item `id`: http://item.example/id=ID
std::string markedItemLink(const std::string& id);
/// A row of item `id` (商品 ID, the link above) at 单价 `price`; 序号 1.
results::Row markedItem(const std::string& id, const std::string& price);

/// Records three runs, a day apart, the last two days before `nowMs`, into the history of
/// `programDirectory` (data/ and the file made), each with the rule price-down:10: run 1 with
/// a (100), b (50) and c (30); run 2 with a cheaper (80: alerted) and b, c as before; run 3
/// with a (80) and c cheaper (20: alerted). Then d is marked posted 2 days before `nowMs` and b
/// 10 days before. Answers the three run numbers, or nothing when the file could not be written.
std::optional<std::vector<std::int64_t>> writeMarkedHistory(const std::filesystem::path& programDirectory,
                                                            std::int64_t nowMs);

/// Now in milliseconds since 1970, UTC, as the window's marks read the clock.
std::int64_t nowMs();

} // namespace testsupport

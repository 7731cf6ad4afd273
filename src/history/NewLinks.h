#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "history/RunRecorder.h"

// What both windows do with the history's answers about new links, in one place.
namespace history {

/// The links of a recorder's answer that no earlier run recorded.
std::vector<std::string> newLinksOf(KnownLinks answer);

/// The links among a recorded run's `links` that no run before `run` recorded, read from
/// `file`; empty when the file cannot be read (nothing is then shown as new).
std::vector<std::string> newLinksOfRecordedRun(const std::filesystem::path& file, std::int64_t run,
                                               const std::vector<std::string_view>& links);

/// Status part 0's text for the recorder's failures: 采集记录写入失败：a；b (GBK; the failures
/// are UTF-8 as the recorder words them).
std::string writeFailureStatus(const std::vector<std::string>& failures);

} // namespace history

#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "collector/SearchQuery.h"
#include "settings/Settings.h"

namespace collector {

/// The wait in milliseconds before retry number `retry` (1 for the first) of a page: the
/// Retry-After the failed answer gave, or else the settings' first wait doubled for each
/// retry after the first; never more than settings::kMaxRetryWaitMs.
int retryWaitMs(const settings::Pace& pace, int retry, std::optional<int> retryAfterMs);

/// The Retry-After of an answer's header lines (GBK, CR LF apart) in milliseconds: a number
/// of seconds, or an HTTP date measured from the answer's Date (from `now` without one), a
/// date already past waiting 0; at most settings::kMaxRetryWaitMs. nullopt without a
/// Retry-After of either form.
std::optional<int> retryAfterMs(const std::string& responseHeaders,
                                std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

/// Whether another try could bring a page that failed this way: no connection, a time-out,
/// an answer past the bounds, HTTP status 429 or 5xx. An answer that is no result page (a
/// login or captcha page) is not retried.
bool worthRetrying(const PageOutcome& outcome);

} // namespace collector

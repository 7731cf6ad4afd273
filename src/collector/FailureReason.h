#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "web/Transfer.h"

// Why a page failed, in words a user reads in a notice or on a terminal. Every text here is
// GBK and safe to print: no control characters, bounded in length.
namespace collector {

/// `text` with every control character (below 0x20, and 0x7F) shown as '?' and cut at a
/// character start to at most `limit` bytes, "..." marking the cut.
std::string terminalSafe(std::string_view text, std::size_t limit = 160);

/// The reason of a failed transfer: the HTTP library's own text made safe.
std::string transferReason(const web::TransferOutcome& transfer);

/// The reason of an answer with a status outside 200-299: "404 Not Found" (the code alone when
/// the server sent no reason phrase).
std::string httpStatusReason(long status, std::string_view reasonPhrase);

/// The reason of an answer that was no result page: its first bytes, made safe
/// ("answer begins: <html><head><title>Login..."), or "empty answer".
std::string notAResultPageReason(std::string_view answer);

} // namespace collector

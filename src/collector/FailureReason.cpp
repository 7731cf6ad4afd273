#include "collector/FailureReason.h"

#include "text/GbkText.h"

namespace collector {
namespace {

// What of an answer's start a reason shows: enough to tell a login page from a captcha or an
// error text, short enough for one line of a notice.
constexpr std::size_t kAnswerBytesShown = 60;

bool isControl(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
}

} // namespace

std::string terminalSafe(std::string_view text, std::size_t limit) {
    // Cut at a character start, leaving room for the dots, when the whole does not fit.
    const bool cut = text.size() > limit;
    const std::size_t room = cut ? (limit > 3 ? limit - 3 : 0) : text.size();
    std::string out;
    out.reserve(room + 3);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = text::charLength(text, at);
        if (out.size() + length > room)
            break;
        // A trail byte is never below 0x40, so a control byte is always a character of its own.
        if (length == 1 && isControl(text[at]))
            out += '?';
        else
            out.append(text, at, length);
        at += length;
    }
    if (cut)
        out += "...";
    return out;
}

std::string transferReason(const web::TransferOutcome& transfer) {
    return terminalSafe(transfer.reason);
}

std::string httpStatusReason(long status, std::string_view reasonPhrase) {
    std::string reason = std::to_string(status);
    // Appended piece by piece: GCC 12 at -O3 warns of an overlapping copy in "x" + string.
    if (!reasonPhrase.empty()) {
        reason += ' ';
        reason += terminalSafe(reasonPhrase, 80);
    }
    return reason;
}

std::string notAResultPageReason(std::string_view answer) {
    if (answer.empty())
        return "empty answer";
    std::string reason = "answer begins: ";
    reason += terminalSafe(answer, kAnswerBytesShown);
    return reason;
}

} // namespace collector

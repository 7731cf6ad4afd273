#include "notify/Email.h"

namespace notify {

EmailResult sendEmail(const EmailRequest&) {
    // WinHTTP, the Windows build's one network client, speaks HTTP only, and Windows has no SMTP
    // client; SMTP with STARTTLS over Winsock and Schannel could not be tried against a real
    // mail server here, so the build refuses rather than ships it untried. A channel that
    // needs mail there can be a command channel running the user's own mail program.
    return {false, "not sent: the Windows build sends no e-mail (Windows has no SMTP client of its own); use a "
                   "command channel that runs your mail program"};
}

} // namespace notify

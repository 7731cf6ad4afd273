#include "notify/Email.h"

namespace notify {

EmailResult sendEmail(const EmailRequest&) {
    // WinHTTP, the Windows build's one network client, speaks HTTP only; a channel that needs
    // mail there can be a command channel running the user's own mail program.
    return {false, "e-mail is not sent by the Windows build (it has no SMTP client); use a command channel"};
}

} // namespace notify

#pragma once

#include <string>
#include <vector>

// E-mail over SMTP: libcurl with STARTTLS required or TLS from the start (EmailCurl.cpp); the
// Windows build has no SMTP client (EmailWindows.cpp says so).
namespace notify {

struct EmailRequest {
    std::string smtpUrl; // smtp://host:port (STARTTLS required) or smtps://host:port
    std::string from;
    std::vector<std::string> to;
    std::string user;
    std::string password;
    std::string subject; // UTF-8
    std::string body;    // UTF-8
    long waitMs = 15000;
    /// A PEM file of the certificates to trust instead of the system's; empty: the system's.
    std::string caFile;
};

struct EmailResult {
    bool sent = false;
    std::string answer; // for the user: "sent", the server's or libcurl's words
};

/// Sends one mail; never throws.
EmailResult sendEmail(const EmailRequest& request);

} // namespace notify

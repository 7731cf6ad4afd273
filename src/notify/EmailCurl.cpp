/*
 * Sends one mail through libcurl. sendEmail builds the whole message in memory, headers first and
 * then the body as base64, and gives libcurl the envelope addresses apart from the header text.
 * While curl_easy_perform runs, libcurl calls readUpload to draw the message out of an Upload,
 * which remembers how far it has got. The answer then holds the SMTP status or libcurl's error
 * words.
 */
#include "notify/Email.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "notify/Hmac.h"

namespace notify {
namespace {

// Borrows the mail text, so that string must outlive the transfer.
struct Upload {
    const std::string* text;
    std::size_t at = 0;
};

// libcurl's read callback: hands over at most size * count bytes and moves the position on. Once
// the text is used up it returns 0, which tells libcurl that the upload has ended.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const std::size_t left = upload->text->size() - upload->at;
    const std::size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->text->data() + upload->at, n);
    upload->at += n;
    return n;
}

// "=?UTF-8?B?...?=" for a header text that is not plain ASCII.
std::string encodedWord(const std::string& utf8) {
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80)
            return "=?UTF-8?B?" + base64(utf8) + "?=";
    return utf8;
}

} // namespace

EmailResult sendEmail(const EmailRequest& request) {
    EmailResult result;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        result.answer = "libcurl could not start";
        return result;
    }
    std::string mail = "From: " + request.from + "\r\nTo: ";
    for (std::size_t i = 0; i < request.to.size(); ++i)
        mail += (i ? ", " : "") + request.to[i];
    mail +=
        "\r\nSubject: " + encodedWord(request.subject) +
        "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // Base64 keeps the body ASCII, cut into lines of at most 76 characters as MIME demands: 100
    // encoded characters give a line of 76 and one of 24.
    const std::string encoded = base64(request.body);
    for (std::size_t at = 0; at < encoded.size(); at += 76)
        mail += encoded.substr(at, 76) + "\r\n";
    Upload upload{&mail};
    curl_slist* recipients = nullptr;
    // These envelope addresses, not the To header, decide who gets the mail. The list copies each
    // string, so the temporaries may go.
    for (const std::string& to : request.to)
        recipients = curl_slist_append(recipients, ("<" + to + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.smtpUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // smtp:// must turn to TLS with STARTTLS before the password goes; smtps:// is TLS throughout.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (!request.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    if (!request.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + request.from + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.waitMs);
    // Bounds the whole transfer, not just the connecting: the default 15000 ms allows 60 seconds.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.waitMs * 4);
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(curl);
    long response = 0;
    // Stays 0 when no server reply came, and the answer then leaves the SMTP status out.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
    result.sent = code == CURLE_OK;
    result.answer = result.sent ? "sent (SMTP " + std::to_string(response) + ")"
                                : std::string(error[0] ? error : curl_easy_strerror(code)) +
                                      (response ? " (SMTP " + std::to_string(response) + ")" : "");
    // libcurl does not copy the recipient list, so it is freed only after the transfer.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return result;
}

} // namespace notify

#pragma once

#include <string>
#include <string_view>

// The robots' signatures: HMAC-SHA256 (OpenSSL's libcrypto on Linux, HmacOpenSsl.cpp; BCrypt
// on Windows, HmacWindows.cpp), and the text forms they are sent in.
namespace notify {

/// The 32 bytes of HMAC-SHA256 of `message` under `key`; empty when the library failed.
std::string hmacSha256(std::string_view key, std::string_view message);

/// Standard base64 with padding.
std::string base64(std::string_view bytes);

/// Every byte but ASCII letters, digits and -_.~ as %XX (RFC 3986), for a query value.
std::string urlEncoded(std::string_view bytes);

/// 钉钉's sign: urlEncoded(base64(HMAC-SHA256 of "<timestampMs>\n<secret>" under the secret)).
std::string dingTalkSign(long long timestampMs, std::string_view secret);

/// 飞书's sign: base64(HMAC-SHA256 of nothing under "<timestampSeconds>\n<secret>").
std::string feishuSign(long long timestampSeconds, std::string_view secret);

} // namespace notify

/*
 * Computes HMAC-SHA256 with OpenSSL's one-shot HMAC call, giving an empty string when that call
 * fails.
 */
#include "notify/Hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace notify {

std::string hmacSha256(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(message.data());
    // An empty message, as feishuSign passes, goes in as a null pointer with length 0.
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.empty() ? nullptr : data, message.size(),
             digest, &length) == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(digest), length);
}

} // namespace notify

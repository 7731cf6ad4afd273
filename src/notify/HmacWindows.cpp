/*
 * Computes HMAC-SHA256 through BCrypt: a provider is opened, a keyed hash made from it, fed once
 * and finished, and both handles are closed in reverse order.
 */
#include "notify/Hmac.h"

#include <windows.h>

#include <bcrypt.h>

namespace notify {

std::string hmacSha256(std::string_view key, std::string_view message) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    // The HMAC flag is what lets BCryptCreateHash take a key.
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0)
        return {};
    // Filled only when every step succeeds, so a failure on the way returns it empty.
    std::string digest;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptCreateHash(algorithm, &hash, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
                         static_cast<ULONG>(key.size()), 0) == 0) {
        unsigned char bytes[32];
        if (BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(message.data())),
                           static_cast<ULONG>(message.size()), 0) == 0 &&
            BCryptFinishHash(hash, bytes, sizeof bytes, 0) == 0)
            digest.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
        BCryptDestroyHash(hash);
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return digest;
}

} // namespace notify

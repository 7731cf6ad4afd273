/*
 * Turns raw digests into the text forms the signatures are sent in, and builds the two robots'
 * signatures from them. Both combine a timestamp and the secret through hmacSha256, but they put
 * them in different places: one signs that text under the secret, the other uses it as the key.
 */
#include "notify/Hmac.h"

namespace notify {

std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Three bytes make four characters of 6 bits each: "Man" becomes "TWFu". Writing i + 2 on the
    // left avoids the wrap-around that size() - 2 would have on short input.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned value = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                               static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
        out += kAlphabet[(value >> 6) & 63];
        out += kAlphabet[value & 63];
    }
    // One or two bytes are left over and are padded to four characters: "M" gives "TQ==" and "Ma"
    // gives "TWE=".
    if (i < bytes.size()) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string urlEncoded(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '_' || byte == '.' || byte == '~') {
            out += c;
        } else {
            // The high half of the byte comes first: '+', 0x2B, which base64 can produce, becomes
            // "%2B".
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::string dingTalkSign(long long timestampMs, std::string_view secret) {
    return urlEncoded(base64(hmacSha256(secret, std::to_string(timestampMs) + "\n" + std::string(secret))));
}

std::string feishuSign(long long timestampSeconds, std::string_view secret) {
    return base64(hmacSha256(std::to_string(timestampSeconds) + "\n" + std::string(secret), {}));
}

} // namespace notify

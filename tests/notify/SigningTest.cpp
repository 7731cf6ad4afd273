// The robots' signatures: HMAC-SHA256 of the system's library (OpenSSL or BCrypt), base64 and
// the URL encoding, against values made by Python's own hmac, hashlib and base64.
#include "notify/Hmac.h"

#include <gtest/gtest.h>

namespace {

std::string hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

TEST(SigningTest, HmacSha256MatchesKnownDigests) {
    // RFC 4231 test case 2, and a common example.
    EXPECT_EQ(hex(notify::hmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(hex(notify::hmacSha256("key", "The quick brown fox jumps over the lazy dog")),
              "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
}

TEST(SigningTest, Base64AndUrlEncoding) {
    struct Case {
        std::string bytes;
        std::string base64;
    };
    const Case cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                          {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"}};
    for (const Case& c : cases)
        EXPECT_EQ(notify::base64(c.bytes), c.base64) << c.bytes;
    EXPECT_EQ(notify::urlEncoded("a+b/c=d e~_.-"), "a%2Bb%2Fc%3Dd%20e~_.-");
}

TEST(SigningTest, TheRobotsSignaturesAreTheirDocumentedForms) {
    // 钉钉: HMAC of "timestamp\nsecret" under the secret, base64, URL-encoded.
    EXPECT_EQ(notify::dingTalkSign(1700000000123, "SECtest"), "lrMq5E54T40t3FfGVjxdvoqIbXlWY6mzkZYiVoI6emk%3D");
    // 飞书: HMAC of nothing under "timestamp\nsecret", base64.
    EXPECT_EQ(notify::feishuSign(1700000000, "SECtest"), "G7XpBpG8NgG02fJOAhX6FRAObIljmFoxVReo8I62pEk=");
}

} // namespace

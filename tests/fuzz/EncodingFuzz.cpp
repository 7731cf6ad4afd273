// Percent decoding with UTF-8 to GBK, URL encoding and the GBK / UTF-8 / UTF-16 conversions:
// what is encoded decodes to what went in, and every valid text survives a round trip.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "web/Encoding.h"

using fuzzinput::check;

namespace {

bool isValidUtf8(std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t codePoint = 0;
        bool valid = false;
        at += text::decodeUtf8(utf8, at, codePoint, valid);
        if (!valid)
            return false;
    }
    return true;
}

bool hasUnpairedSurrogate(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        if (low)
            return true;
        if (high) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return true;
            ++i;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string text = text::cutAtNul(input);

    // Percent decoding of arbitrary text, as answers are decoded.
    web::percentDecode(input, false);
    const std::string decoded = web::percentDecode(input, true);
    check(decoded == web::utf8ToGbk(web::percentDecode(input, false)), "decoding with conversion differs");

    // URL encoding: every form decodes back to the text up to its first NUL.
    for (const bool keepUnreserved : {false, true}) {
        const std::string encoded = web::urlEncode(input, keepUnreserved, false);
        check(encoded.find_first_not_of("%0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-.") ==
                  std::string::npos,
              "URL encoding left a reserved byte");
        check(web::percentDecode(encoded, false) == text, "URL encoding does not decode back");
    }

    // GBK -> UTF-8 always gives valid UTF-8, and that UTF-8 converts back to the same GBK.
    const std::string utf8 = text::gbkToUtf8(text);
    check(isValidUtf8(utf8), "GBK conversion produced invalid UTF-8");
    const std::string gbk = text::utf8ToGbk(utf8);
    check(text::gbkToUtf8(gbk) == utf8, "GBK -> UTF-8 -> GBK -> UTF-8 is not stable");
    check(text::utf8ToGbk(text::gbkToUtf8(gbk)) == gbk, "converted GBK does not survive a round trip");
    check(web::percentDecode(web::urlEncode(gbk, true, true), true) == gbk, "UTF-8 URL encoding of GBK is lossy");
    check(text::utf16ToGbk(text::gbkToUtf16(gbk)) == gbk, "GBK -> UTF-16 -> GBK is lossy");
    check(web::utf16Encode(web::utf16Decode(gbk, web::kCodePageGbk), web::kCodePageGbk) == gbk,
          "GBK through UTF-16LE bytes is lossy");

    // UTF-8 input: valid text survives UTF-16 both ways; every text converts to valid UTF-16.
    const std::u16string units = text::utf8ToUtf16(text);
    check(!hasUnpairedSurrogate(units), "UTF-8 conversion produced an unpaired surrogate");
    if (isValidUtf8(text)) {
        check(text::utf16ToUtf8(units) == text, "UTF-8 -> UTF-16 -> UTF-8 is lossy");
        check(web::utf16Encode(web::utf16Decode(text, web::kCodePageUtf8), web::kCodePageUtf8) == text,
              "UTF-8 through UTF-16LE bytes is lossy");
    }

    // UTF-16 input: without unpaired surrogates it survives UTF-8 both ways.
    std::u16string raw;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        raw.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const std::string fromUtf16 = text::utf16ToUtf8(raw);
    check(isValidUtf8(fromUtf16), "UTF-16 conversion produced invalid UTF-8");
    if (!hasUnpairedSurrogate(raw))
        check(text::utf8ToUtf16(fromUtf16) == raw, "UTF-16 -> UTF-8 -> UTF-16 is lossy");
    text::utf16ToGbk(raw);
    web::utf16Encode(input, web::kCodePageGbk);
    return 0;
}

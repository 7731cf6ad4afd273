/*
 * Picks an installed font face for Chinese text and makes fonts from it. The installed faces are
 * searched once, at the first chineseFontFace() call, and createChineseFont() uses the face found
 * for each font it makes.
 */
#include "window-win32/Fonts.h"

#include <array>
#include <set>

namespace win32window {
namespace {

int CALLBACK collectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM faces) {
    // Faces starting with '@' are the vertical-writing variants.
    if (font->lfFaceName[0] != L'@')
        reinterpret_cast<std::set<std::wstring>*>(faces)->insert(font->lfFaceName);
    // A nonzero answer keeps the enumeration going.
    return 1;
}

std::wstring findChineseFace() {
    std::set<std::wstring> faces;
    LOGFONTW wanted{};
    // The face name stays empty, which makes Windows list the faces of every name that have this
    // character set.
    wanted.lfCharSet = GB2312_CHARSET;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, collectFace, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, screen);
    static const std::array<const wchar_t*, 8> preferred = {
        L"Microsoft YaHei",   L"\x5FAE\x8F6F\x96C5\x9ED1", L"SimSun",
        L"\x5B8B\x4F53",      L"WenQuanYi Micro Hei",      L"\x6587\x6CC9\x9A7F\x5FAE\x7C73\x9ED1",
        L"WenQuanYi Zen Hei", L"Noto Sans CJK SC",
    };
    for (const wchar_t* face : preferred)
        if (faces.count(face) != 0)
            return face;
    // The set is sorted, so without a preferred face the choice is the first by name, not by
    // enumeration order.
    return faces.empty() ? std::wstring() : *faces.begin();
}

} // namespace

const std::wstring& chineseFontFace() {
    static const std::wstring face = findChineseFace();
    return face;
}

int screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

HFONT createChineseFont(int pixelHeight, int dpi, bool bold) {
    LOGFONTW font{};
    // For example, 12 pixels at 144 dpi give -MulDiv(12, 144, 96) = -18.
    font.lfHeight = -MulDiv(pixelHeight, dpi, 96); // negative: the character height
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = GB2312_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfOutPrecision = OUT_TT_PRECIS;
    const std::wstring& face = chineseFontFace();
    // copy() writes no terminator; the structure was zeroed and at most LF_FACESIZE - 1 characters
    // are copied, so the last one stays zero.
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

} // namespace win32window

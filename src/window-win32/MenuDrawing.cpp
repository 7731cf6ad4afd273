#include "window-win32/MenuDrawing.h"

#include <vector>

namespace win32window {
namespace {

// Pixels at 96 DPI as the device context's.
int scaled(HDC dc, int value) {
    return MulDiv(value, GetDeviceCaps(dc, LOGPIXELSY), 96);
}

struct Parts {
    std::wstring caption;
    std::wstring shortcut;
};

Parts partsOf(const std::wstring& text) {
    const std::size_t tab = text.find(L'\t');
    if (tab == std::wstring::npos)
        return {text, {}};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

SIZE textSize(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

} // namespace

void measureMenuEntry(HWND window, HFONT font, const std::wstring& caption, MenuPlace place, MEASUREITEMSTRUCT& item) {
    const Parts parts = partsOf(caption);
    HDC dc = GetDC(window);
    HGDIOBJ before = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    const SIZE text = textSize(dc, parts.caption);
    const SIZE shortcut = parts.shortcut.empty() ? SIZE{} : textSize(dc, parts.shortcut);
    if (place == MenuPlace::Bar) {
        item.itemWidth = static_cast<UINT>(text.cx + scaled(dc, 4));
        item.itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
    } else {
        const int gap = parts.shortcut.empty() ? 0 : scaled(dc, 24) + shortcut.cx;
        item.itemWidth = static_cast<UINT>(text.cx + gap + scaled(dc, 32));
        item.itemHeight = static_cast<UINT>(text.cy + scaled(dc, 8));
    }
    SelectObject(dc, before);
    ReleaseDC(window, dc);
}

void drawMenuEntry(const DRAWITEMSTRUCT& item, HFONT font, const std::wstring& caption, MenuPlace place) {
    const bool inBar = place == MenuPlace::Bar;
    const bool lit = (item.itemState & (ODS_SELECTED | ODS_HOTLIGHT)) != 0;
    const bool greyed = (item.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    RECT area = item.rcItem;
    FillRect(item.hDC, &area, GetSysColorBrush(lit ? COLOR_HIGHLIGHT : inBar ? COLOR_MENUBAR : COLOR_MENU));
    const Parts parts = partsOf(caption);
    HGDIOBJ before = SelectObject(item.hDC, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(greyed ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const UINT format = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (!inBar) {
        area.left += scaled(item.hDC, 20);
        area.right -= scaled(item.hDC, 8);
    }
    DrawTextW(item.hDC, parts.caption.c_str(), static_cast<int>(parts.caption.size()), &area,
              (inBar ? DT_CENTER : DT_LEFT) | format);
    if (!parts.shortcut.empty())
        DrawTextW(item.hDC, parts.shortcut.c_str(), static_cast<int>(parts.shortcut.size()), &area, DT_RIGHT | format);
    SelectObject(item.hDC, before);
}

void makeOwnerDrawn(HMENU menu) {
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item) || (item.fType & MFT_SEPARATOR) != 0)
            continue;
        // The menu in the item's data: WM_MEASUREITEM names no menu, and the entry's text is there.
        item.fMask = MIIM_FTYPE | MIIM_DATA;
        item.fType |= MFT_OWNERDRAW;
        item.dwItemData = reinterpret_cast<ULONG_PTR>(menu);
        SetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item);
    }
}

std::wstring menuEntryText(HMENU menu, UINT command) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING;
    item.dwTypeData = nullptr;
    if (!GetMenuItemInfoW(menu, command, FALSE, &item) || item.cch == 0)
        return {};
    std::vector<wchar_t> text(item.cch + 1, L'\0');
    item.dwTypeData = text.data();
    item.cch = static_cast<UINT>(text.size());
    if (!GetMenuItemInfoW(menu, command, FALSE, &item))
        return {};
    return std::wstring(text.data());
}

} // namespace win32window

#pragma once

#include <string>

#include <windows.h>

// Menu entries drawn by the window in a font of its own, for the menu bar and the results
// list's right-click menu alike: the system's menu font may have no Chinese characters (Wine's
// default has none) and would show boxes.
namespace win32window {

/// Where an entry sits: the menu bar's entries are centred in the bar's height, a popup menu's
/// leave room for a check mark on the left.
enum class MenuPlace { Bar, Popup };

/// The size of an entry that shows `caption` in `font`, at the screen's DPI (as `window`'s
/// device context has it). A tab in the caption separates the entry's shortcut ("\tCtrl+C"),
/// which a popup entry shows at its right end.
void measureMenuEntry(HWND window, HFONT font, const std::wstring& caption, MenuPlace place, MEASUREITEMSTRUCT& item);

/// Draws the entry: lit when selected or hot, in the greyed text colour when disabled.
void drawMenuEntry(const DRAWITEMSTRUCT& item, HFONT font, const std::wstring& caption, MenuPlace place);

/// Makes every string entry of `menu` drawn by its owner window, keeping its text (as
/// GetMenuItemInfoW's MIIM_STRING reads it) for the drawing; separators stay the system's.
void makeOwnerDrawn(HMENU menu);

/// The text an owner-drawn entry keeps; empty for none.
std::wstring menuEntryText(HMENU menu, UINT command);

} // namespace win32window

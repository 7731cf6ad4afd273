#pragma once

#include <windows.h>

#include "settings/Settings.h"

namespace win32window {

/// 关于: a box over `owner` with windowcore::aboutContent for the settings in force (the title,
/// one line each for the name and version, the licence and the platform address), at least
/// windowcore::kAboutMinimumWidth wide, with one button that closes it. Modal; a run goes on
/// filling the list meanwhile. Returns when the box is closed.
void showAboutBox(HWND owner, const settings::Settings& inForce);

/// The identifier of the box's text, for reading it by window messages; its button is IDOK.
inline constexpr int kAboutTextId = 1300;

} // namespace win32window

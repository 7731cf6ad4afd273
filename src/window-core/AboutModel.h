#pragma once

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace windowcore {

/// What 关于 shows, for both windows. Texts are GBK.
struct AboutContent {
    std::string title;              // 关于 Kestrava
    std::vector<std::string> lines; // the name and version, the licence, the platform address in use
};

/// 关于 with the settings in force: "Kestrava 0.1.0", the licence, and the item search's address
/// (or that none is set, pointing to 设置…).
AboutContent aboutContent(const settings::Settings& inForce);

/// The least width of 关于's client area in pixels: its title shows whole in the title bar beside
/// the close box, and the address line has room.
inline constexpr int kAboutMinimumWidth = 420;

} // namespace windowcore

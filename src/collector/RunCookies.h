#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "collector/CollectorState.h"
#include "settings/Settings.h"

// The signed-in session a run starts with: the cookie file's cookies for the search address,
// and the user agent, both from the settings, read at the start of every run.
namespace collector {

/// Why the cookie file cannot be used. Never holds a cookie's name or value.
struct CookieFileProblem {
    /// The file's name as the user gave it, resolved (GBK).
    std::string file;
    /// 1-based line of a malformed line; 0 when the whole file is at fault (missing, unreadable).
    int line = 0;
    /// Why, as a GBK text.
    std::string reason;
};

/// What preparing a run's cookies came to.
struct RunCookies {
    /// The first search request's cookie text; nullopt when no cookie file is named (the run then
    /// keeps the cookies the platform set earlier in this program run, as without the setting).
    std::optional<std::string> cookieText;
    /// Set when a cookie file is named but cannot be used: the run must not start.
    std::optional<CookieFileProblem> problem;
};

/// The largest cookie file read; a larger one is refused.
inline constexpr std::uintmax_t kMaxCookieFileBytes = 16u * 1024 * 1024;

/// The seconds since 1970 of the local clock, as cookie expiries count them.
std::int64_t secondsNow();

/// The cookie file `identity` names (a relative name taken from the program directory's data
/// folder), read whole now, never written: its cookies that match the search address of
/// `searchBase` at `now`, in the file's order. A missing, unreadable, malformed or too large file
/// gives its problem and no cookie text.
RunCookies prepareRunCookies(const settings::Identity& identity, const std::string& searchBase,
                             const std::filesystem::path& programDirectory, std::int64_t now = secondsNow());

/// prepareRunCookies() with the settings' own identity and search address.
RunCookies prepareRunCookies(const settings::Settings& values, const std::filesystem::path& programDirectory);

/// The refusal as one GBK text for status part 0: the file, the line and the reason.
std::string refusalText(const CookieFileProblem& problem);

/// Hands a run's identity to the state before the run starts (no run may be active): the user
/// agent of every later request, and the cookie text of the first search request when
/// `cookies` has one (the platform's Set-Cookie answers are then merged into it as always).
void applyRunIdentity(CollectorState& state, const settings::Identity& identity, const RunCookies& cookies);

} // namespace collector

#pragma once

#include <string>
#include <string_view>

// What either program says and answers when it refuses to start because this system cannot
// convert GBK (text::gbkConversionProblem): one home for the window's box, the standard-error
// line and the exit status. The texts are UTF-8, not GBK: the GBK conversion is what is missing.
namespace text {

/// The exit status of a refused start, of the windows and of kestrava-collect alike (its
/// status for "nothing was asked", cli::kExitUsage, is this one).
inline constexpr int kExitCannotStart = 2;

/// The standard-error line of a refused start, without its line end:
/// "<program>: cannot start: <problem>, so every Chinese text would turn into "?"".
std::string startUpRefusalLine(std::string_view program, std::string_view problem);

/// The window's message box text of a refused start, in Chinese, `problem` on a paragraph of
/// its own.
std::string startUpRefusalBoxText(std::string_view problem);

} // namespace text

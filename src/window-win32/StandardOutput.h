#pragma once

#include <string_view>

// Printing from kestrava.exe, a program of the Windows (GUI) subsystem, which starts without a
// console of its own: what --version and --help print reaches the command prompt it was
// started from, or the file or pipe its output was sent to.
namespace win32window {

/// Writes ASCII `text` to the program's standard output: to the handle it was given when the
/// output is redirected, else to the console of the process that started it. Line ends become
/// CR LF on a console. False when there is neither (started from Explorer), or the write failed.
bool printToStandardOutput(std::string_view text);

} // namespace win32window

#pragma once

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

// What kestrava-collect needs of the terminal it runs in, for POSIX systems and for Windows.
namespace cli {

/// True when `stream` is a terminal (a console window on Windows); false for a file, a pipe
/// or a stream without a descriptor.
bool isTerminal(std::FILE* stream);

/// Makes the first Ctrl-C (SIGINT; on Windows Ctrl-C or Ctrl-Break) or SIGTERM set `flag`
/// instead of ending the program; a second one ends the program as usual. `flag` must live
/// until the program ends.
void installInterruptHandler(std::atomic<bool>& flag);

/// The name of the character set the terminal shows text in: the codeset of the current
/// locale ("UTF-8", "GBK", ...; call after setlocale(LC_ALL, "")), on Windows the console's
/// output code page as "CP" and its number ("CP936").
std::string terminalCodeset();

/// One line of standard input without its line end, not echoed when standard input is a
/// terminal (echo comes back before it answers); nullopt at the end of input before any byte.
std::optional<std::string> readHiddenLine();

} // namespace cli

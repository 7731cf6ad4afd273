#pragma once

// kestrava-collect's commands: `history ...` and, without a command word, collect.
namespace cli {

/// Runs the command the arguments name (argv[0] is the program's name): `history` when it is
/// the first argument, with the arguments after the program's name, otherwise the collection
/// with all of them; `help [COMMAND]` prints the help of the collection or of COMMAND. Answers
/// the command's exit status.
int runCommand(int argc, const char* const* argv);

} // namespace cli

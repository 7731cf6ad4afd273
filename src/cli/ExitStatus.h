#pragma once

#include "text/StartUpRefusal.h"

// The exit statuses of kestrava-collect and its subcommands, in one place; the man page's EXIT
// STATUS lists each. 10 and 75 are taken by the watch commands (new items found; the run lock
// held by another run): no other meaning may use them.
namespace cli {

/// The command did what it was asked; for a collection run, every page it asked answered.
inline constexpr int kExitDone = 0;
/// Bad options, a file it cannot use, a system it cannot run on: nothing was asked. The status
/// of a refused start, the windows' too.
inline constexpr int kExitUsage = text::kExitCannotStart;
/// Every page of the run failed (none answered); the outputs are written, empty. For `history
/// diff`: one of the two runs failed, so there is nothing to compare.
inline constexpr int kExitAllFailed = 3;
/// A write to the history failed during the run; the outputs are written.
inline constexpr int kExitHistoryFailed = 4;
/// Some pages of the run failed and others answered; the outputs hold what the answered pages
/// brought.
inline constexpr int kExitSomeFailed = 5;
/// `watch run`, `watch test`: a channel could not be told (its answer is said); the run is kept.
inline constexpr int kExitNotifyFailed = 6;
/// `watch run --exit-new`: the run found new items.
inline constexpr int kExitNewItems = 10;
/// Another run held the history's run lock (data/history.lock) for the whole wait; nothing was
/// sent (sysexits' EX_TEMPFAIL: try again later).
inline constexpr int kExitLocked = 75;
/// Interrupted (Ctrl-C, SIGTERM); the outputs hold the rows collected so far.
inline constexpr int kExitInterrupted = 130;

} // namespace cli

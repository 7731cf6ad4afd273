#pragma once

#include <string>
#include <string_view>

#include "os/RunLock.h"

// How a run lock's file names its holder, the same on every system.
namespace os {

/// "<process id> <program>\n".
std::string lockHolderText(long long processId, const std::string& program);

/// The holder a lock file's content names; a content that names none (empty, garbled) gives
/// process id 0 and no program.
LockHolder parseLockHolder(std::string_view content);

} // namespace os

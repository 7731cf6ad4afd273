#pragma once

#include <optional>
#include <string_view>

#include "text/Codepage.h"
#include "text/StartUpRefusal.h"

namespace qtwindow {

/// Refuses to start on a system that cannot convert GBK (every Chinese text would turn into
/// "?" without a word): says why in a message box and on standard error, and answers
/// text::kExitCannotStart once the box is closed. Nullopt when the window can start. Call with the
/// application made and before the window shows. `gbkConverterName` is the build's own unless
/// a test names one that does not exist.
std::optional<int> refuseToStart(std::string_view gbkConverterName = text::gbkConverterName());

} // namespace qtwindow

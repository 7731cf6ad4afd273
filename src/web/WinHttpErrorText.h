#pragma once

#include <string>

#include <windows.h>

// Part of the WinHTTP backend, built for Windows only.
namespace web::detail {

/// WinHTTP's own message for `error` (an ERROR_WINHTTP_* code, or a system error code it passed
/// through), from winhttp.dll's message table and then the system's, followed by the code:
/// "The server name or address could not be resolved (12007)". "WinHTTP error 12007" when
/// neither table knows the code. GBK, without line ends.
std::string winHttpErrorText(DWORD error);

} // namespace web::detail

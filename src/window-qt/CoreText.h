#pragma once

#include <filesystem>
#include <string>

#include <QString>

// The crossing between the window's Unicode texts and the core's GBK texts.
namespace qtwindow {

/// A control's text as the core sees it: GBK, every line feed as CR LF. A lone CR stays as it
/// is; a character GBK cannot hold becomes "?".
std::string toCoreText(const QString& text);

/// A core text (GBK, CR LF line breaks) as the window shows it: CR LF becomes a line feed, a
/// lone CR stays as it is.
QString fromCoreText(const std::string& gbk);

/// A path as std::filesystem sees it, and back (UTF-8 on Linux, wide characters on Windows).
std::filesystem::path toPath(const QString& path);
QString fromPath(const std::filesystem::path& path);

} // namespace qtwindow

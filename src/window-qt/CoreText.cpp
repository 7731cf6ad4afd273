/*
 * Converts text between QString and the core's GBK by way of UTF-8, and paths as plain UTF-8
 * bytes. Line breaks are rewritten in the UTF-8 form, where a CR or LF byte can never be part of a
 * longer character.
 */
#include "window-qt/CoreText.h"

#include "text/Codepage.h"

namespace qtwindow {

std::string toCoreText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::string withCrLf;
    withCrLf.reserve(static_cast<std::size_t>(utf8.size()));
    for (const char byte : utf8) {
        if (byte == '\n')
            withCrLf += '\r';
        withCrLf += byte;
    }
    return text::utf8ToGbk(withCrLf);
}

QString fromCoreText(const std::string& gbk) {
    const std::string utf8 = text::gbkToUtf8(gbk);
    std::string withLf;
    withLf.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Only a CR directly before an LF goes, so "a\r\nb" becomes "a\nb"; the bound check keeps
        // a CR that ends the text.
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
            continue;
        withLf += utf8[i];
    }
    return QString::fromUtf8(withLf.data(), static_cast<qsizetype>(withLf.size()));
}

// The Qt window is built for Linux only, where paths are UTF-8 bytes.
std::filesystem::path toPath(const QString& path) {
    const QByteArray utf8 = path.toUtf8();
    return std::filesystem::path(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString fromPath(const std::filesystem::path& path) {
    const std::string& native = path.native();
    return QString::fromUtf8(native.data(), static_cast<qsizetype>(native.size()));
}

} // namespace qtwindow

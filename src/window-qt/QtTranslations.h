#pragma once

class QCoreApplication;
class QTranslator;

namespace qtwindow {

/// Installs Qt's own Chinese texts (qtbase_zh_CN from Debian's qt6-translations-l10n, in
/// QLibraryInfo's translations folder) into `application`, whatever the locale: the window's
/// language is Chinese, and so are the save dialog, its overwrite question and the standard
/// buttons. Answers the translator installed (owned by `application`), or null when the file is
/// not there (Qt's texts then stay English).
QTranslator* installChineseQtTexts(QCoreApplication& application);

} // namespace qtwindow

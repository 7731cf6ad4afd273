#pragma once

class QWidget;

namespace qtwindow {

/// Gives `window` the X window class "kestrava", "Kestrava" (WM_CLASS), by which desktops match
/// it to the desktop entry kestrava.desktop and its icon; makes its native window for that.
/// Does nothing on a platform other than X11 (Wayland takes the desktop file name instead).
void nameWindowClass(QWidget& window);

} // namespace qtwindow

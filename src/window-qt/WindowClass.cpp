#include "window-qt/WindowClass.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>

namespace qtwindow {

void nameWindowClass(QWidget& window) {
    // Qt would name the class after the application; that name must stay apart from the main
    // window's title, since Qt also titles its hidden helper windows with it.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return;
    static constexpr char kClass[] = "kestrava\0Kestrava"; // instance and class, each ending in NUL
    xcb_connection_t* connection = x11->connection();
    // Before the window is first shown: a window manager reads the class as it maps it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, sizeof kClass, kClass);
    xcb_flush(connection);
}

} // namespace qtwindow

// Bringing a top-level window in front of the user's work when the program is asked to from
// outside (a later start handed its files over). Raising and activating through Qt is not
// enough on X11 with a window manager: a minimised window stays minimised, and the window
// manager's focus-stealing prevention refuses an activation whose time stamp is that of
// the program's last input event, long past, so the window at most flashes in the task
// bar. The request is therefore also sent the way pagers and task bars send the user's own
// choice of a window (_NET_ACTIVE_WINDOW with source indication 2 and the current time),
// which window managers honour. Elsewhere (Wayland, offscreen) Qt's request is all there
// is: a Wayland compositor decides itself and at most marks the window as asking for
// attention.

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>

#include "platform/ui/NativeWindow.h"
#include "platform/ui/NativeWindowImpl.h"

namespace qv::platform {

namespace {

constexpr uint32_t kSourcePager = 2;

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

// The window manager's activation of the window, asked for as a task bar would.
void RequestX11Activation(QWidget* widget) {
    // The offscreen platform answers the X11 interface too, without a connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        widget->windowHandle() == nullptr)
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;
    const xcb_atom_t active = InternAtom(connection, "_NET_ACTIVE_WINDOW");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (active == XCB_ATOM_NONE || screen == nullptr)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(widget->windowHandle()->winId());
    event.type = active;
    event.data.data32[0] = kSourcePager;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

}  // namespace

void BringWindowToFront(NativeWindow* window) {
    if (!IsLiveWindow(window) || !window->isWindow())
        return;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    RequestX11Activation(window);
}

}  // namespace qv::platform

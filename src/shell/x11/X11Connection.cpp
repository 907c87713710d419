/*
 * Looks the connection up afresh at each call, testing for the application object first.
 */
#include "x11/X11Connection.h"

#include <QGuiApplication>

namespace x11 {

xcb_connection_t* connection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace x11

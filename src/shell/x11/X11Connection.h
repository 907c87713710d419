#pragma once

#include <xcb/xcb.h>

namespace x11 {

// Qt's own connection to the X server, which the program's X requests share;
// nullptr before the application object exists or when the program does not
// run on X11.
xcb_connection_t* connection();

} // namespace x11

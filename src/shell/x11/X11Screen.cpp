#include "x11/X11Screen.h"

#include "x11/X11Connection.h"

#include <xcb/xcb.h>

namespace x11screen {

int rootBitsPerPixel()
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return 0;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen)
        return 0;
    // The depth says how many bits carry colour; the pixmap format says how
    // wide a pixel is stored, which is what a display-compatible picture
    // takes.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == screen->root_depth)
            return f.data->bits_per_pixel;
    }
    return screen->root_depth;
}

} // namespace x11screen

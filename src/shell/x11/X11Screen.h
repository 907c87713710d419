#pragma once

// What the X server says about its screen.
namespace x11screen {

// How many bits one pixel of the root window takes in memory, from the
// server's pixmap format for the root depth: 32 on the usual depth-24
// screen, 16 at depth 15 or 16, 8 at depth 8. 0 when the program does not
// run on X11.
int rootBitsPerPixel();

} // namespace x11screen

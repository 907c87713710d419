#pragma once

// On a Wayland session with XWayland, runs the program as an X11 client:
// only there can it place its own window and learn the frame around it.
// Leaves a platform the user chose (QT_QPA_PLATFORM) alone. Call before the
// QApplication is made.
void preferXWayland();

#pragma once

#include <string>

// On a Wayland session with XWayland, runs the program as an X11 client:
// only there can it place its own window and learn the frame around it.
// Leaves a platform the user chose (QT_QPA_PLATFORM) alone. Call before the
// QApplication is made.
void preferXWayland();

// Why no window can be shown, as one line for the terminal: no X display
// (DISPLAY) and no Wayland compositor (WAYLAND_DISPLAY) is named, and the
// user chose no platform of their own (QT_QPA_PLATFORM). Empty when there is
// a desktop to try. Qt itself would abort there, leaving a core dump.
std::string missingDesktop();

// Whether Qt runs as a Wayland client (any of its Wayland platforms), where
// only the compositor places windows and no modal dialog can be announced.
bool onWayland();

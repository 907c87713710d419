#pragma once

#include <QMargins>
#include <QRect>
#include <QWindow>

#include <optional>

// What the X window manager says about a top-level window's frame. Every
// function answers "unknown" (nullopt, false) when the program does not run
// on X11, so callers fall back to what Qt knows.
namespace x11frame {

// True when the program talks to an X server.
bool available();

// True when a window manager runs that announces the given EWMH feature
// (such as "_NET_REQUEST_FRAME_EXTENTS") in _NET_SUPPORTED.
bool windowManagerSupports(const char* feature);

// The frame the window manager draws around the window: _NET_FRAME_EXTENTS
// (left, right, top, bottom), once it has set them.
std::optional<QMargins> frameExtents(WId window);

// Asks the window manager to set _NET_FRAME_EXTENTS on a window it does not
// manage yet, with the frame it would give it.
void requestFrameExtents(WId window);

// The window's own area (without the frame) in root window coordinates,
// straight from the X server.
std::optional<QRect> clientRect(WId window);

// Whether an X event, as Qt's native event filter receives it, reports a
// change of the window's _NET_FRAME_EXTENTS.
bool isFrameExtentsChange(const void* xcbEvent, WId window);

} // namespace x11frame

"""Window-manager requests a pager or taskbar would send, for the e2e tests.

xdotool has no way to maximise a window or to ask the window manager to
close it, so these send the EWMH client messages to the root window
themselves, through libX11 with ctypes (no Python X bindings needed).
"""

import ctypes

_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_REDIRECT = 1 << 20
_CLIENT_MESSAGE = 33
_SOURCE_PAGER = 2


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int),
                ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    # XEvent is a union padded to 24 longs.
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _xlib():
    lib = ctypes.CDLL("libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


def send_to_root(display, window, message, values):
    """Sends the client message `message` about `window` to the root window,
    as EWMH asks of pagers; values are the atom names or numbers of data.l."""
    lib = _xlib()
    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display %s" % display)
    try:
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.send_event = 1
        event.xclient.window = window
        event.xclient.message_type = lib.XInternAtom(dpy, message.encode(), 0)
        event.xclient.format = 32
        for i, value in enumerate(values):
            if isinstance(value, str):
                value = lib.XInternAtom(dpy, value.encode(), 0)
            event.xclient.data[i] = value
        lib.XSendEvent(dpy, lib.XDefaultRootWindow(dpy), 0,
                       _SUBSTRUCTURE_NOTIFY | _SUBSTRUCTURE_REDIRECT, ctypes.byref(event))
        lib.XFlush(dpy)
    finally:
        lib.XCloseDisplay(dpy)


def maximise(session, window):
    send_to_root(session.display, window.id, "_NET_WM_STATE",
                 [1, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", _SOURCE_PAGER])


def close(session, window):
    """A close request as a taskbar's Close entry makes it."""
    send_to_root(session.display, window.id, "_NET_CLOSE_WINDOW", [0, _SOURCE_PAGER])


def wm_state(session, window):
    """The window's _NET_WM_STATE atoms, as names."""
    out = session.run("xprop", "-id", str(window.id), "_NET_WM_STATE").stdout
    return set(name.strip() for name in out.partition("=")[2].split(",") if name.strip())

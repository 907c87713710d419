"""What the e2e tests ask of the X server beyond xdotool, through libX11
with ctypes (no Python X bindings needed); the one place that loads it.

xdotool has no way to maximise a window or to ask the window manager to
close it, so maximise() and close() send the EWMH client messages to the
root window themselves, as a pager or taskbar would. primary_selection()
reads the text a drag selected. DevicePointer moves the pointer through
XTest, as a mouse does: xdotool's mousemove warps it, which no input
device reports.
"""

import ctypes
import time

_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_REDIRECT = 1 << 20
_CLIENT_MESSAGE = 33
_SELECTION_NOTIFY = 31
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


class _SelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int),
                ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p),
                ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong),
                ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class _XEvent(ctypes.Union):
    # XEvent is a union padded to 24 longs.
    _fields_ = [("xclient", _ClientMessage), ("xselection", _SelectionEvent),
                ("pad", ctypes.c_long * 24)]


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
    lib.XCreateSimpleWindow.restype = ctypes.c_ulong
    lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                        ctypes.c_ulong]
    lib.XConvertSelection.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                      ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    lib.XCheckTypedWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                           ctypes.POINTER(_XEvent)]
    lib.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_void_p)]
    lib.XFree.argtypes = [ctypes.c_void_p]
    lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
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


def primary_selection(display, timeout=5.0):
    """The PRIMARY selection's text as its owner gives it in UTF-8, or None."""
    lib = _xlib()
    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display %s" % display)
    try:
        requestor = lib.XCreateSimpleWindow(dpy, lib.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
        prop = lib.XInternAtom(dpy, b"ZUNPAKO_E2E_SELECTION", 0)
        lib.XConvertSelection(dpy, lib.XInternAtom(dpy, b"PRIMARY", 0),
                              lib.XInternAtom(dpy, b"UTF8_STRING", 0), prop, requestor, 0)
        lib.XFlush(dpy)
        event = _XEvent()
        deadline = time.monotonic() + timeout
        while not lib.XCheckTypedWindowEvent(dpy, requestor, _SELECTION_NOTIFY, ctypes.byref(event)):
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.02)
        if event.xselection.property == 0:
            return None
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, left, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        lib.XGetWindowProperty(dpy, requestor, prop, 0, 1 << 20, 1, 0, ctypes.byref(kind),
                               ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(left),
                               ctypes.byref(data))
        if not data.value:
            return None
        try:
            return ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
        finally:
            lib.XFree(data)
            lib.XDestroyWindow(dpy, requestor)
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


class DevicePointer:
    """Moves the pointer through XTest (libXtst), as a mouse would."""

    def __init__(self, display):
        self.x11 = _xlib()
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open the display %s" % display)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)

"""The saved window geometry puts the window's outer frame where it was.

The settings file beside the executable gives the frame's outer place and
size (Top, Left, Width, Height); without it the window opens at (0, 0) with
500 x 400. Sizes below 500 x 400 are raised, texts that are no number give
the defaults, and reading never creates the file.
"""

import re

from tests.support import harness

CASES = [
    # (name, settings file or None, expected outer frame)
    ("no settings file", None, harness.Rect(0, 0, 500, 400)),
    ("saved place and size", "[SYSTEM]\nTop=100\nLeft=50\nWidth=700\nHeight=500\n",
     harness.Rect(50, 100, 700, 500)),
    ("too small a size", "[SYSTEM]\nWidth=100\nHeight=10\n", harness.Rect(0, 0, 500, 400)),
    ("number texts, CRLF, other case",
     "[system]\r\ntop=0x20\r\nLeft=x20\r\nWidth=abc\r\nHEIGHT=0450\r\n",
     harness.Rect(32, 32, 500, 450)),
    ("above and left of the screen", "[SYSTEM]\nTop=-20\nLeft=-30\n",
     harness.Rect(-30, -20, 500, 400)),
]


def wait_for_frame(window, expected, what):
    harness.wait_until(lambda: window.frame_rect() == expected, 5,
                       "%s: frame %s (it is %s)" % (what, expected, window.frame_rect()))
    # A late correction of the frame would show as a move now.
    harness.stay_true(lambda: window.frame_rect() == expected, 1.0,
                      "%s: the frame moved away from %s" % (what, expected))


def check_case(session, executable, name, ini, expected):
    app = session.start_app(executable, ini=ini)
    window = app.main_window()
    wait_for_frame(window, expected, name)
    harness.check(app.read_ini() == ini, "%s: reading changed the settings file" % name)
    return app, window


def check_user_cannot_shrink(session, window):
    # The window manager is asked for a client area far below the minimum.
    window.resize(100, 100)
    harness.stay_true(lambda: window.frame_rect().width >= 500 and window.frame_rect().height >= 400,
                      1.0, "the window became smaller than 500 x 400")
    frame = window.frame_rect()
    harness.check((frame.width, frame.height) == (500, 400),
                  "dragged to the minimum, the frame is %dx%d" % (frame.width, frame.height))


def check_off_screen_place(session, executable):
    """A place off every screen is asked for unchanged; openbox itself keeps
    a tenth of a window on the screen, so the request is what is checked."""
    app = session.start_app(executable, ini="[SYSTEM]\nTop=1500\nLeft=2000\n")
    window = app.main_window()
    left, _, top, _ = window.frame_extents()
    hints = session.run("xprop", "-id", str(window.id), "WM_NORMAL_HINTS").stdout
    match = re.search(r"specified location: (-?\d+), (-?\d+)", hints)
    harness.check(match is not None, "no position in WM_NORMAL_HINTS:\n" + hints)
    asked = (int(match.group(1)) - left, int(match.group(2)) - top)
    harness.check(asked == (2000, 1500), "the frame was asked for at %s, not (2000, 1500)" % (asked,))
    app.kill()


def test(session, executable):
    for name, ini, expected in CASES:
        app, window = check_case(session, executable, name, ini, expected)
        if ini is None:
            check_user_cannot_shrink(session, window)
        app.kill()
    check_off_screen_place(session, executable)


if __name__ == "__main__":
    harness.main(test)

"""The program in a Wayland session, through Xwayland.

weston runs with its X11 backend on the session's Xvfb and with Xwayland;
the program starts with both WAYLAND_DISPLAY and DISPLAY set, as a Wayland
session sets them, so it takes X11 (Xwayland), and without a settings file.
weston places the window where it likes and moves it when its title bar is
dragged, without the configure event an X window manager sends: the program
must learn the window's place from the X server.

- a 1 s press at the paper's centre, wherever weston put the window, gives a
  disc 64 ± 4 px across;
- the window dragged by its title bar to the upper left and then to the
  right and down: after each drag, a press at the paper's new centre gives
  another such disc.

The discs are read from pictures of the program's window taken on the
Xwayland display. A disc out of range is measured again on a cleared paper
(brush.py says why), up to brush.ATTEMPTS times; no disc at all fails at
once.
"""

import time

from tests.e2e import brush
from tests.support import harness

PRESS_SECONDS = 1.0
TOLERANCE = 4
EXPECTED = int(brush.TICKS_PER_SECOND * PRESS_SECONDS)
# The height of weston's title bar above the window: a press this far above
# the window's top edge lands on it.
TITLE_BAR_GRIP = 12
# weston maps a new window in the square of this size at the screen's
# top-left corner before it places it; its panel's launcher lies there too.
CORNER = 64
# Samples of the window's place, half a second apart, that must agree.
STEADY_SAMPLES = 4


def main_window(app, xdisplay, timeout=20.0):
    def find():
        if not app.running():
            raise harness.TestFailure("the program ended with code %s\n%s"
                                      % (app.process.returncode, app.describe_output()))
        found = xdisplay.windows(harness.APP_NAME)
        return found[0] if found else None
    return harness.wait_until(find, timeout, "the main window on Xwayland")


def wait_until_placed(window):
    """weston's window manager maps a new window at the top-left corner of
    the screen (where its panel is) and places it a moment later, sometimes
    more than half a second later on a busy machine: the place counts once
    it is clear of that corner and has stayed for two seconds."""
    seen = []

    def settled():
        place = window.client_rect()
        seen.append(place)
        recent = seen[-STEADY_SAMPLES:]
        steady = len(recent) == STEADY_SAMPLES and all(p == place for p in recent)
        return place if steady and (place.x >= CORNER or place.y >= CORNER) else None
    return harness.wait_until(settled, 20, "weston to place the window", interval=0.5)


def paper_centre(window):
    client = window.client_rect()
    return (client.width // 2, harness.PAPER_TOP + (client.height - harness.PAPER_TOP) // 2)


def point_at(session, weston, where):
    """Moves the session's pointer to `where` (weston's screen, on a window
    of Xwayland's) and waits until weston has handed the move on to
    Xwayland. weston's X11 backend takes a button where it last saw the
    pointer: a button sent before the move has come through lands at the old
    place (its panel's launcher, say) however long the test sleeps first on
    a busy machine."""
    session.mouse_move(*weston.to_session(*where))
    xdisplay = weston.x_display()
    harness.wait_until(lambda: xdisplay.pointer() == tuple(where), 10,
                       "Xwayland to see the pointer at %s" % (where,))


def press_at_centre(session, weston, window):
    """A 1 s press at the paper's centre (the session's pointer is weston's
    seat); the disc's diameter."""
    centre = paper_centre(window)
    point_at(session, weston, window.to_screen(*centre))
    session.press_for(*weston.to_session(*window.to_screen(*centre)), seconds=PRESS_SECONDS)
    diameter = brush.measure_disc(window, centre, EXPECTED)
    # The brush tapers back to nothing on the paper before the cursor leaves
    # it: off the paper its size would stay, and the next press start there.
    time.sleep(PRESS_SECONDS + 0.5)
    return diameter


def clear(session, weston, window):
    point_at(session, weston, window.to_screen(*harness.button_middle("Clear")))
    session.xdotool("click", 1)
    centre = paper_centre(window)
    harness.wait_until(lambda: window.screenshot().pixel(*centre) == harness.WHITE, 10,
                       "a fresh white paper after Clear")


def drag_by_title_bar(session, weston, window, to):
    """Drags the window's title bar so that the window's top-left corner
    goes to `to` (screen coordinates), in small steps as a hand does."""
    before = window.client_rect()
    point_at(session, weston, (before.x + 100, before.y - TITLE_BAR_GRIP))
    grip = weston.to_session(before.x + 100, before.y - TITLE_BAR_GRIP)
    session.drag(grip[0], grip[1], grip[0] + to[0] - before.x, grip[1] + to[1] - before.y, steps=20)

    def moved():
        now = window.client_rect()
        return now if abs(now.x - to[0]) <= 2 and abs(now.y - to[1]) <= 2 else None
    return harness.wait_until(moved, 10, "the window to follow its title bar to %s" % (to,))


def within(diameter):
    return abs(diameter - EXPECTED) <= TOLERANCE


def measured_press(session, weston, window, where):
    """Presses at the paper's centre until a disc is in range, at most
    brush.ATTEMPTS times on a paper cleared before each; fails when none is."""
    diameters = []
    while len(diameters) < brush.ATTEMPTS and not (diameters and within(diameters[-1])):
        wait_until_placed(window)
        clear(session, weston, window)
        diameters.append(press_at_centre(session, weston, window))
    place = window.client_rect()
    print("%s, the window at (%d, %d): discs %s px across"
          % (where, place.x, place.y, ", ".join(str(d) for d in diameters)))
    harness.check(within(diameters[-1]), "%s: discs of %s px; expected %d ± %d"
                  % (where, diameters, EXPECTED, TOLERANCE))


def test(session, executable):
    weston = session.start_weston(xwayland=True)
    xdisplay = weston.x_display()
    app = session.start_app(executable, env=weston.app_env())
    window = main_window(app, xdisplay)
    harness.check(app.read_ini() is None, "a settings file before the first exit")
    wait_until_placed(window)
    measured_press(session, weston, window, "where weston placed it")
    # Up and left first, so that the second drag has room to go right and down.
    drag_by_title_bar(session, weston, window, (60, 80))
    measured_press(session, weston, window, "dragged up and left")
    drag_by_title_bar(session, weston, window, (60 + 320, 80 + 240))
    measured_press(session, weston, window, "dragged right and down")


if __name__ == "__main__":
    harness.main(test)

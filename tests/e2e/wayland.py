"""The program on Wayland itself (QT_QPA_PLATFORM=wayland), in weston.

weston runs with its X11 backend on the session's Xvfb, without Xwayland;
the program draws its own frame (Qt's decoration) and the compositor alone
places its window. The window is found on weston's screen by its paper, the
one large white rectangle there.

- three starts in a row, each ending with Exit and Yes, the first without a
  settings file: each leaves Width=500 and Height=400 in the settings file
  and no negative Top or Left, and each shows a paper of the same size;
- a 1 s press at the paper's centre gives a disc 64 ± 4 px across (measured
  again on a cleared paper, up to brush.ATTEMPTS times, when out of range),
  black on weston's screen, and after a click on the red swatch a press
  paints red there: the ink is visible, not only in the program's buffer;
- with the cursor resting on the paper the program takes at most 0.2 % of a
  core over 20 s.
"""

import re
import time

from bench import rest
from tests.e2e import brush
from tests.support import harness

PRESS_SECONDS = 1.0
TOLERANCE = 4
EXPECTED = int(brush.TICKS_PER_SECOND * PRESS_SECONDS)
STARTS = 3
REST_SECONDS = 20.0
REST_CPU_PERCENT = 0.2
# The paper: a run of white at least this long in each of at least this
# many rows.
PAPER_MIN_WIDTH = 400
PAPER_MIN_HEIGHT = 300


def white_runs(shot, y):
    """(start, length) of the longest run of white pixels in row y."""
    row = shot.data[y * shot.width * 3:(y + 1) * shot.width * 3]
    best = (0, 0)
    for match in re.finditer(rb"\xff+", row):
        # Whole pixels only: a run may begin inside a pixel that is not white.
        start = (match.start() + 2) // 3
        end = match.end() // 3
        if end - start > best[1]:
            best = (start, end - start)
    return best


def find_paper(shot):
    """The paper on weston's screen: the tallest block of rows that share
    one long white run; None when there is none."""
    blocks = []
    for y in range(shot.height):
        start, length = white_runs(shot, y)
        if length < PAPER_MIN_WIDTH:
            continue
        if blocks and blocks[-1][3] == y - 1 and tuple(blocks[-1][0:2]) == (start, length):
            blocks[-1][3] = y
        else:
            blocks.append([start, length, y, y])
    if not blocks:
        return None
    x, width, top, bottom = max(blocks, key=lambda b: b[3] - b[2])
    return harness.Rect(x, top, width, bottom - top + 1)


class PaperWindow:
    """The program's window as far as weston's screen shows it: client
    coordinates with the paper at PAPER_TOP, as harness.Window has them."""

    def __init__(self, weston, paper):
        self.weston = weston
        self.paper = paper
        self.x, self.y = paper.x, paper.y - harness.PAPER_TOP

    def to_session(self, cx, cy):
        return self.weston.to_session(self.x + cx, self.y + cy)

    def screenshot(self):
        return self.weston.screenshot(harness.Rect(self.x, self.y, self.paper.width,
                                                   self.paper.height + harness.PAPER_TOP))

    def centre(self):
        return (self.paper.width // 2, harness.PAPER_TOP + self.paper.height // 2)


def away(session, weston):
    """Moves the cursor off every window, to the lower left corner of weston's
    screen: pictures of weston's screen show the cursor."""
    session.mouse_move(*weston.to_session(2, weston.height - 2))


def wait_for_paper(session, app, weston):
    """The program's paper once the window is shown and has stopped changing:
    two pictures of weston's screen half a second apart agree."""
    away(session, weston)
    previous = [None]

    def settled():
        if not app.running():
            raise harness.TestFailure("the program ended with code %s\n%s"
                                      % (app.process.returncode, app.describe_output()))
        paper = find_paper(weston.screenshot())
        if paper is not None and paper.height < PAPER_MIN_HEIGHT:
            paper = None
        same = paper is not None and paper == previous[0]
        previous[0] = paper
        return paper if same else None
    return PaperWindow(weston, harness.wait_until(settled, 20, "the program's paper on weston's screen",
                                                  interval=0.5))


def exit_with_yes(session, app):
    """Exit by its key letter, then Yes (the default button) in the box."""
    session.key("e")
    time.sleep(1.5)  # the box is a window of its own; the compositor gives it the keyboard
    session.key("Return")
    harness.check(app.wait_exit() == 0, "exit code")


def settings(app):
    text = app.read_ini()
    harness.check(text is not None, "no settings file after Exit and Yes")
    values = {}
    for line in text.splitlines():
        key, sep, value = line.partition("=")
        if sep:
            values[key.strip()] = int(value)
    return text, values


def press_at_centre(session, window):
    centre = window.centre()
    session.press_for(*window.to_session(*centre), seconds=PRESS_SECONDS)
    # The brush tapers back to nothing before the cursor leaves the paper.
    time.sleep(PRESS_SECONDS + 0.5)
    away(session, window.weston)
    return brush.measure_disc(window, centre, EXPECTED)


def measured_press(session, window):
    diameters = []
    while len(diameters) < brush.ATTEMPTS and not (diameters and abs(diameters[-1] - EXPECTED) <= TOLERANCE):
        session.click(*window.to_session(*harness.button_middle("Clear")))
        harness.wait_until(lambda: window.screenshot().pixel(*window.centre()) == harness.WHITE, 10,
                           "a fresh white paper after Clear")
        diameters.append(press_at_centre(session, window))
    print("a 1 s press at the paper's centre: discs %s px across" % ", ".join(str(d) for d in diameters))
    harness.check(abs(diameters[-1] - EXPECTED) <= TOLERANCE,
                  "discs of %s px; expected %d ± %d" % (diameters, EXPECTED, TOLERANCE))


def red_stroke(session, window):
    """A click on the red swatch, then a short press: red on weston's screen."""
    left = dict((name, x) for name, x, _ in harness.SWATCHES)["red"]
    session.click(*window.to_session(left + 15, harness.TOOLBAR_MIDDLE))
    spot = (90, harness.PAPER_TOP + 70)
    session.press_for(*window.to_session(*spot), seconds=0.4)
    time.sleep(0.9)  # the brush tapers away on the paper, as in press_at_centre
    away(session, window.weston)
    harness.wait_until(lambda: window.screenshot().pixel(*spot) == harness.RED, 10,
                       "red at %s on weston's screen after the red swatch" % (spot,))


def cpu_at_rest(session, app, window):
    """The program's share of a core over REST_SECONDS, the cursor resting
    on the paper once the brush has finished."""
    session.mouse_move(*window.to_session(*window.centre()))
    time.sleep(2.0)
    before = rest.usage(app.process.pid)
    start = time.monotonic()
    time.sleep(REST_SECONDS)
    after = rest.usage(app.process.pid)
    return 100.0 * (after[0] - before[0]) / (time.monotonic() - start)


def test(session, executable):
    weston = session.start_weston()
    env = dict(weston.app_env(), QT_QPA_PLATFORM="wayland", DISPLAY=None)
    ini = None
    papers = []
    for start in range(STARTS):
        app = session.start_app(executable, ini=ini, env=env)
        window = wait_for_paper(session, app, weston)
        papers.append((window.paper.width, window.paper.height))
        if start == 0:
            measured_press(session, window)
            red_stroke(session, window)
            cpu = cpu_at_rest(session, app, window)
            print("at rest with the cursor on the paper: %.3f %% of a core over %.0f s" % (cpu, REST_SECONDS))
            harness.check(cpu <= REST_CPU_PERCENT, "%.3f %% of a core at rest; at most %.1f %% expected"
                          % (cpu, REST_CPU_PERCENT))
        exit_with_yes(session, app)
        ini, values = settings(app)
        print("start %d: paper %dx%d, settings %s" % (start + 1, papers[-1][0], papers[-1][1], values))
        harness.check((values.get("Width"), values.get("Height")) == (500, 400),
                      "start %d left Width=%s Height=%s; expected 500 and 400"
                      % (start + 1, values.get("Width"), values.get("Height")))
        harness.check(values.get("Top", -1) >= 0 and values.get("Left", -1) >= 0,
                      "start %d left a negative place: Top=%s Left=%s"
                      % (start + 1, values.get("Top"), values.get("Left")))
    harness.check(len(set(papers)) == 1, "the paper's size changed between starts: %s" % papers)


if __name__ == "__main__":
    harness.main(test)

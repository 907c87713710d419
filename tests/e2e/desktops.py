"""The program on GNOME (mutter) and KDE (KWin), as a user of each starts it.

Run as `python3 -m tests.e2e.desktops EXE DESKTOP MODE`, DESKTOP mutter or
kwin, MODE one of
- x11: the desktop's window manager on the session's X server, the
  program on X11;
- xwayland: the desktop's Wayland session nested in the session's X
  server, the program with WAYLAND_DISPLAY and DISPLAY, on Xwayland (Qt's
  default there);
- wayland: the same session, the program on Wayland (QT_QPA_PLATFORM=wayland).
Every check reads the session's screen, where the compositor shows its
output: never the program's own buffer. On Wayland itself the program's
window is found by its paper, the one large white rectangle there.

Three starts in a row, the first from a settings file with Width=520 and
Height=420, each from the file the one before left:
- each time the window's outer size on the screen is the stored Width and
  Height within 2 px, and Exit and Yes store that size;
In the first:
- a 1 s press at the paper's centre gives a black disc 64 ± 4 px across
  (measured again on a cleared paper, up to brush.ATTEMPTS times, when out
  of range), and again after the window is dragged by its title bar;
- a click on the red swatch, and a press paints red;
- a BMP loaded through the file dialog shows at the paper's corner;
- on Wayland itself, the version dialog opens over the main window, and
  after a click on the main window Esc still closes it;
- the exit question comes up over the main window; after a click on the
  main window it is still on top and has the keyboard: No (the key n)
  closes it and the program runs on, and, asked again, Yes (Return) ends
  the program with code 0.
Each check is tried even when one before it failed; the test fails naming
every check that did, with its reason.
"""

import os
import sys
import time

import zunpako_facts as facts

from tests.e2e import brush
from tests.e2e import pictures
from tests.e2e import wayland
from tests.support import harness

PRESS_SECONDS = 1.0
TOLERANCE = 4
EXPECTED = int(brush.TICKS_PER_SECOND * PRESS_SECONDS)
STARTS = 3
SIZE_TOLERANCE = 2
FIRST_SIZE = (520, 420)
FIRST_INI = "[SYSTEM]\nTop=80\nLeft=120\nWidth=%d\nHeight=%d\n" % FIRST_SIZE
DRAG = (140, 90)                 # how far the title bar is dragged
RED_SPOT = (90, harness.PAPER_TOP + 70)
FIXTURE = "bmpsuite/good/rgb24.bmp"
STEADY_SAMPLES = 3
TITLE_BAR = 40                   # px of a box's top that may be its title bar


def settled_screen(desktop, rect=None):
    """The compositor's screen (or the part in rect) once two pictures of
    it a moment apart agree (the pointer it draws has moved, a window has
    been drawn)."""
    previous = [None]

    def settled():
        now = desktop.screenshot(rect)
        same = previous[0] is not None and now.data == previous[0].data
        previous[0] = now
        return now if same else None
    return harness.wait_until(settled, 15, "the screen to settle", interval=0.3)


class Shown:
    """The program's main window as the session's screen shows it, in the
    compositor's coordinates: client() is the area below the frame (the
    toolbar at its top, the paper from PAPER_TOP), outer() the whole
    window with the frame. On X (x11, xwayland) the X server tells where the
    window is; on Wayland itself the paper's white is looked for."""

    def __init__(self, session, desktop, app, empty):
        self.session = session
        self.desktop = desktop
        self.app = app
        self.empty = empty          # the compositor's screen before the program started
        self.native = desktop.mode == "wayland"
        self.xwin = None
        if not self.native:
            self.xdisplay = desktop.x_display()
            self.xwin = harness.wait_until(self._x_window, 20, "the main window on %s" % self.xdisplay.display)
            harness.wait_until(lambda: any(self.xwin.frame_extents()), 10, "the window's frame")
        self.refresh()

    def _x_window(self):
        self._check_running()
        found = self.xdisplay.windows(harness.APP_NAME)
        return found[0] if found else None

    def _check_running(self):
        if not self.app.running():
            raise harness.TestFailure("the program ended with code %s\n%s"
                                      % (self.app.process.returncode, self.app.describe_output()))

    def refresh(self):
        """Finds the window again once it has stopped moving."""
        if self.native:
            paper = wayland.wait_for_paper(self.session, self.app, self.desktop).paper
            self._client = harness.Rect(paper.x, paper.y - harness.PAPER_TOP, paper.width,
                                        paper.height + harness.PAPER_TOP)
            return
        seen = []

        def steady():
            self._check_running()
            seen.append((self.xwin.client_rect(), self.xwin.frame_rect()))
            recent = seen[-STEADY_SAMPLES:]
            return len(recent) == STEADY_SAMPLES and all(r == recent[0] for r in recent)
        harness.wait_until(steady, 20, "the window to stay in one place", interval=0.3)
        self._client = seen[-1][0]

    def client(self):
        return self._client

    def outer(self):
        if not self.native:
            return self.xwin.frame_rect()
        # What differs from the empty screen: the window with its frame
        # (a shadow on the black or dark screen of the compositor adds
        # nothing visible).
        wayland.away(self.session, self.desktop)
        found = changed_area(self.empty, settled_screen(self.desktop))
        harness.check(found is not None, "the window is not on the screen")
        return found

    def to_screen(self, cx, cy):
        return self._client.x + cx, self._client.y + cy

    def to_session(self, cx, cy):
        return self.desktop.to_session(*self.to_screen(cx, cy))

    def screenshot(self):
        return self.desktop.screenshot(self._client)

    def centre(self):
        return (self._client.width // 2, harness.PAPER_TOP + (self._client.height - harness.PAPER_TOP) // 2)

    def title_bar(self):
        """A point of the title bar, in the compositor's coordinates."""
        outer, client = self.outer(), self._client
        return (client.x + client.width // 3, (outer.y + client.y) // 2)


def point(session, shown, cx, cy):
    """Moves the pointer to a point of the window; on Xwayland it waits until
    Xwayland has it there, so that a button lands there."""
    x, y = shown.to_session(cx, cy)
    session.mouse_move(x, y)
    if shown.desktop.mode == "xwayland":
        where = shown.to_screen(cx, cy)
        harness.wait_until(lambda: shown.xdisplay.pointer() == where, 10,
                           "Xwayland to see the pointer at %s" % (where,))


def away(session, shown):
    """The pointer off the window: the nested compositors draw it on the screen."""
    if shown.desktop.mode == "x11":
        session.mouse_move(shown.desktop.width - 2, shown.desktop.height - 2)
    else:
        wayland.away(session, shown.desktop)


def click(session, shown, cx, cy):
    point(session, shown, cx, cy)
    session.xdotool("click", 1)


def focus(session, shown):
    """Clicks the window's title bar, as a user gives it the keyboard."""
    x, y = shown.title_bar()
    session.click(*shown.desktop.to_session(x, y))
    away(session, shown)


def press_at_centre(session, shown):
    centre = shown.centre()
    point(session, shown, *centre)
    session.press_for(*shown.to_session(*centre), seconds=PRESS_SECONDS)
    # The brush tapers back to nothing on the paper before the pointer
    # leaves it, off the paper its size would stay.
    time.sleep(PRESS_SECONDS + 0.5)
    away(session, shown)
    return brush.measure_disc(shown, centre, EXPECTED)


def measured_press(session, shown, where):
    diameters = []
    while len(diameters) < brush.ATTEMPTS and not (diameters and abs(diameters[-1] - EXPECTED) <= TOLERANCE):
        clear(session, shown)
        diameters.append(press_at_centre(session, shown))
    print("%s: discs %s px across" % (where, ", ".join(str(d) for d in diameters)))
    harness.check(abs(diameters[-1] - EXPECTED) <= TOLERANCE,
                  "%s: discs of %s px; expected %d ± %d" % (where, diameters, EXPECTED, TOLERANCE))


def clear(session, shown):
    click(session, shown, *harness.button_middle("Clear"))
    away(session, shown)
    harness.wait_until(lambda: shown.screenshot().pixel(*shown.centre()) == harness.WHITE, 10,
                       "a white paper after Clear")


def drag_by_title_bar(session, shown):
    # A white paper first: on Wayland itself the window is found again by it.
    clear(session, shown)
    before = shown.client()
    grip = shown.desktop.to_session(*shown.title_bar())
    session.drag(grip[0], grip[1], grip[0] + DRAG[0], grip[1] + DRAG[1], steps=20)
    away(session, shown)
    target = (before.x + DRAG[0], before.y + DRAG[1])

    def moved():
        shown.refresh()
        now = shown.client()
        return abs(now.x - target[0]) <= 2 and abs(now.y - target[1]) <= 2
    harness.wait_until(moved, 15, "the window to follow its title bar from %s to %s" % (before[:2], target))


def red_swatch(session, shown):
    x = dict((name, left) for name, left, _ in harness.SWATCHES)["red"]
    click(session, shown, x + 15, harness.TOOLBAR_MIDDLE)
    session.press_for(*shown.to_session(*RED_SPOT), seconds=0.4)
    time.sleep(0.9)
    away(session, shown)
    harness.wait_until(lambda: shown.screenshot().pixel(*RED_SPOT) == harness.RED, 10,
                       "red at %s after the red swatch" % (RED_SPOT,))


# A pixel has changed when a channel differs by more than this: mutter
# draws its background again with other noise when a window comes.
CHANGE = 24


def changed_area(before, after, leave_out=None):
    """The box around the pixels that differ, or None; leave_out (a Rect) is not looked at."""
    xs, ys = [], []
    width = before.width
    for y in range(before.height):
        a = before.data[y * width * 3:(y + 1) * width * 3]
        b = after.data[y * width * 3:(y + 1) * width * 3]
        if a == b:
            continue
        skip = leave_out and leave_out.y <= y < leave_out.y + leave_out.height
        changed = [i // 3 for i in range(0, width * 3, 3)
                   if (abs(a[i] - b[i]) > CHANGE or abs(a[i + 1] - b[i + 1]) > CHANGE
                       or abs(a[i + 2] - b[i + 2]) > CHANGE)
                   and not (skip and leave_out.x <= i // 3 < leave_out.x + leave_out.width)]
        if changed:
            xs += (changed[0], changed[-1])
            ys.append(y)
    if not xs:
        return None
    return harness.Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def new_window(shown, before, what):
    """On Wayland itself: the area of a window that appeared since `before`
    (a picture of the compositor's screen), once it has stopped changing.
    The main window's title bar and toolbar, which change as it loses the
    keyboard, are not looked at."""
    client = shown.client()
    band = harness.Rect(client.x - 20, client.y - 60, client.width + 40, 60 + harness.PAPER_TOP)
    previous = [None]

    def settled():
        area = changed_area(before, shown.desktop.screenshot(), band)
        same = area is not None and area == previous[0]
        previous[0] = area
        return area if same else None
    return harness.wait_until(settled, 15, what, interval=0.3)


def wait_active(shown, window, what):
    """On X: until the window manager has given the window the keyboard
    (keys sent before land in the window before it)."""
    def active():
        out = shown.xdisplay.run("xdotool", "getwindowfocus", check=False).stdout.strip()
        return out.isdigit() and int(out) == window.id
    harness.wait_until(active, 10, "%s to have the keyboard" % what)


def load_bmp(session, shown):
    fixture = os.path.join(os.environ["ZUNPAKO_FIXTURES_DIR"], FIXTURE)
    _, picture = pictures.magick_read(fixture)
    focus(session, shown)
    before = settled_screen(shown.desktop)
    session.key("l")
    if shown.native:
        new_window(shown, before, "the file dialog")
    else:
        dialog = shown.xdisplay.wait_for_window(harness.OPEN_TITLE, 15)
        wait_active(shown, dialog, "the file dialog")
    # As pictures.run_file_dialog: the BMP entry, then the name, typed
    # slowly: on Wayland the name field's completion list comes and goes as
    # a window of its own, and a key sent while it opens can be lost.
    session.key("Tab", "Home", "shift+Tab", "ctrl+a")
    session.xdotool("type", "--clearmodifiers", "--delay", "150", fixture)
    session.key("Return")
    if not shown.native:
        dialog.wait_closed(15)
    away(session, shown)
    corner = lambda: shown.screenshot().crop(0, harness.PAPER_TOP, picture.width, picture.height)
    try:
        harness.wait_until(lambda: corner().data == picture.data, 15, "the loaded picture at the paper's corner")
    except harness.TestFailure:
        pictures.check_same(picture, corner(), "the screen shows %s, which ImageMagick reads" % FIXTURE)
        raise


def contains(rect, x, y):
    return rect.x <= x < rect.x + rect.width and rect.y <= y < rect.y + rect.height


def ask_to_exit(session, shown):
    """Opens the exit question with its key; its rectangle on the compositor's screen."""
    focus(session, shown)
    before = settled_screen(shown.desktop)
    session.key("e")
    if shown.native:
        return new_window(shown, before, "the exit question"), before
    box = shown.xdisplay.wait_for_window(facts.ExitCaption, 10)
    wait_active(shown, box, "the exit question")
    harness.wait_until(lambda: any(box.frame_extents()), 10, "the exit question's frame")
    # Placed once it stays.
    seen = []
    harness.wait_until(lambda: seen.append(box.frame_rect()) or (len(seen) >= 3 and seen[-1] == seen[-3]),
                       10, "the exit question to stay in place", interval=0.3)
    return box.frame_rect(), before


def box_gone(shown, rect, before):
    if shown.native:
        return shown.desktop.screenshot(rect).data == before.crop(*rect).data
    return not shown.xdisplay.windows(facts.ExitCaption)


def exit_box(checks, session, shown, answer):
    """The exit question over the main window, still on top with the
    keyboard after a click on the main window; `answer` "n" (No) or
    "Return" (Yes). Each is a check of its own; after one that failed the
    question is answered by a click on it first, so the next can be tried."""
    what = "No" if answer == "n" else "Yes"
    outer = shown.outer()
    opened = []
    if not checks.run("exit box opens (%s)" % what, lambda: opened.append(ask_to_exit(session, shown))):
        return
    rect, before = opened[0]
    middle = (rect.x + rect.width // 2, rect.y + rect.height // 2)
    print("the exit question at %s, the main window at %s" % (tuple(rect), tuple(outer)))
    checks.run("exit box over the window (%s)" % what, lambda: harness.check(
        contains(outer, *middle),
        "the exit question at %s is not over the main window at %s" % (tuple(rect), tuple(outer))))
    # A click on a corner of the paper that the box leaves free.
    client = shown.client()
    spots = [(10, harness.PAPER_TOP + 10), (client.width - 10, harness.PAPER_TOP + 10),
             (10, client.height - 10), (client.width - 10, client.height - 10)]
    spot = next((s for s in spots if not contains(rect, *shown.to_screen(*s))), None)
    if spot is not None:
        # The box's body, below any title bar: whether it is still on top
        # (the title bar's look follows the keyboard, which is the next check).
        body = harness.Rect(rect.x, rect.y + TITLE_BAR, rect.width, rect.height - TITLE_BAR)
        on_top = settled_screen(shown.desktop, body)   # a compositor may fade it in
        click(session, shown, *spot)
        away(session, shown)
        # What the click leaves, once the compositor has drawn it.
        checks.run("exit box on top after a click (%s)" % what, lambda: harness.check(
            settled_screen(shown.desktop, body).data == on_top.data,
            "after a click on the main window the exit question is no longer on top"))

    def answered():
        if answer == "n":
            return box_gone(shown, rect, before)
        return shown.app.process.poll() is not None

    session.key(answer)
    if not checks.run("exit box keeps the keyboard (%s)" % what, lambda: harness.wait_until(
            answered, 10, "%s (%s) to answer the question after a click on the main window" % (what, answer))):
        # The question answered as a user would who finds it: a click on it first.
        session.click(*shown.desktop.to_session(*middle))
        session.key(answer)
        harness.wait_or_none(answered, 10)
    if answer == "n":
        checks.run("No keeps it running", lambda: harness.stay_true(
            shown.app.running, 0.5, "the program ended after No"))
    else:
        checks.run("Yes exits 0", lambda: harness.check(
            shown.app.wait_exit(10) == 0, "the program ended with code %s after Yes" % shown.app.process.returncode))


def version_box(checks, session, shown):
    """On Wayland itself: the version dialog over the main window, and Esc
    still closing it after a click on the main window. (On X the window
    manager's placement is the exit question's above.)"""
    outer = shown.outer()
    focus(session, shown)
    before = settled_screen(shown.desktop)
    session.key("v")
    opened = []
    if not checks.run("version dialog opens", lambda: opened.append(new_window(shown, before, "the version dialog"))):
        return
    rect = opened[0]
    middle = (rect.x + rect.width // 2, rect.y + rect.height // 2)
    print("the version dialog at %s, the main window at %s" % (tuple(rect), tuple(outer)))
    checks.run("version dialog over the window", lambda: harness.check(
        contains(outer, *middle),
        "the version dialog at %s is not over the main window at %s" % (tuple(rect), tuple(outer))))
    client = shown.client()
    spots = [(10, client.height - 10), (client.width - 10, client.height - 10)]
    spot = next((s for s in spots if not contains(rect, *shown.to_screen(*s))), None)
    if spot is not None:
        click(session, shown, *spot)
        away(session, shown)
    session.key("Escape")
    def closed():
        return box_gone(shown, rect, before)
    if not checks.run("version dialog keeps the keyboard", lambda: harness.wait_until(
            closed, 10, "Esc to close the version dialog after a click on the main window")):
        session.click(*shown.desktop.to_session(*middle))
        session.key("Escape")
        harness.wait_or_none(closed, 10)


def exit_with_yes(session, shown):
    ask_to_exit(session, shown)
    session.key("Return")
    harness.check(shown.app.wait_exit(10) == 0, "exit code after Exit and Yes")


def stored_size(app):
    text = app.read_ini()
    harness.check(text is not None, "no settings file after Exit and Yes")
    values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    return text, (int(values["Width"]), int(values["Height"]))


class Checks:
    """Runs each check and notes its result; the test fails at the end
    naming every check that failed."""

    def __init__(self, session, name):
        self.session = session
        self.name = name
        self.results = []

    def _save_screen(self, check):
        """The screen as the check failed, beside the failure's screenshot."""
        folder = os.environ.get("ZUNPAKO_E2E_OUTPUT", os.curdir)
        slug = "".join(c if c.isalnum() else "-" for c in check).strip("-")
        path = os.path.abspath(os.path.join(folder, "%s-%s.png" % (self.name, slug)))
        try:
            self.session.save_png(path)
            print("the screen then: %s" % path)
        except Exception as error:  # the picture only helps
            print("no picture of the screen: %s" % error)

    def run(self, name, check, *args):
        try:
            check(*args)
            self.results.append((name, None))
            return True
        except harness.TestFailure as failure:
            self.results.append((name, str(failure).splitlines()[0]))
            print("FAILED %s: %s" % (name, failure))
            self._save_screen(name)
            return False

    def finish(self):
        for name, failure in self.results:
            print("%-32s %s" % (name, "ok" if failure is None else "FAIL: " + failure))
        failed = [name for name, failure in self.results if failure is not None]
        harness.check(not failed, "failed: %s" % ", ".join(failed))


def check_size(outer, stored, what):
    print("%s: outer %dx%d, stored %dx%d" % (what, outer.width, outer.height, stored[0], stored[1]))
    harness.check(abs(outer.width - stored[0]) <= SIZE_TOLERANCE and abs(outer.height - stored[1]) <= SIZE_TOLERANCE,
                  "%s: the window's outer size %dx%d is not the stored %dx%d"
                  % (what, outer.width, outer.height, stored[0], stored[1]))


def run(session, executable, desktop_name, mode):
    desktop = session.start_desktop(desktop_name, mode)
    env = dict(pictures.private_env(session), **desktop.app_env())
    if mode != "x11":
        wayland.away(session, desktop)
    empty = settled_screen(desktop)
    checks = Checks(session, "desktops_%s_%s" % (desktop_name, mode))
    ini, stored = FIRST_INI, FIRST_SIZE
    for start in range(1, STARTS + 1):
        app = session.start_app(executable, ini=ini, env=env)
        shown = []
        if not checks.run("window shown (start %d)" % start,
                          lambda: shown.append(Shown(session, desktop, app, empty))):
            app.kill()
            break
        shown = shown[0]
        outer = shown.outer()
        checks.run("outer size = stored (start %d)" % start, check_size, outer, stored,
                   "start %d" % start)
        if start == 1:
            checks.run("1 s press: 64 px disc", measured_press, session, shown, "where it opened")
            if checks.run("title-bar drag", drag_by_title_bar, session, shown):
                checks.run("disc after the drag", measured_press, session, shown, "after the drag")
            checks.run("red swatch paints red", red_swatch, session, shown)
            checks.run("loaded BMP shows", load_bmp, session, shown)
            if shown.native:
                version_box(checks, session, shown)
            exit_box(checks, session, shown, "n")
            if app.running():
                exit_box(checks, session, shown, "Return")
        else:
            checks.run("Exit and Yes (start %d)" % start, exit_with_yes, session, shown)
        if app.running():
            app.kill()
            session.wait_no_window(harness.APP_NAME)
            break
        text = app.read_ini()
        if not checks.run("stored = outer (start %d)" % start,
                          lambda: check_size(outer, stored_size(app)[1], "stored after start %d" % start)):
            break
        ini, stored = text, stored_size(app)[1]
    checks.finish()


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[2] not in harness.DESKTOPS or sys.argv[3] not in harness.Desktop.MODES:
        sys.stderr.write("usage: %s PATH/TO/Zunpako mutter|kwin x11|xwayland|wayland\n" % sys.argv[0])
        sys.exit(2)
    desktop_name, mode = sys.argv[2], sys.argv[3]
    harness.main(lambda session, exe: run(session, exe, desktop_name, mode),
                 name="desktops_%s_%s" % (desktop_name, mode))

"""End-to-end harness: the real Zunpako under its own X server and window manager.

Every test script starts one Session: a private Xvfb on a display number that
Xvfb picks itself (so tests can run side by side), with openbox managing its
windows. The test starts the program in a fresh folder of its own (the program
keeps Zunpako.INI beside its executable when it may write there), then drives
it with xdotool and looks at the screen through screenshots. Everything is stopped and removed when the
session ends, also when the test fails.

Tools used: Xvfb, openbox, xdotool, xprop, xwininfo and xev (x11-utils),
ImageMagick's import; weston and Xwayland for a Wayland session; mutter, KWin
and dbus-daemon for GNOME's and KDE's. Python standard library only.

A test script is a module of tests/e2e, run from the repository root as
`PYTHONPATH=build/tests/generated/python python3 -m tests.e2e.<name> build/Zunpako`
(ctest sets PYTHONPATH so): zunpako_facts, which the build writes there, holds
what the program shows (its version, its texts by the names the code gives them):

    import zunpako_facts as facts
    from tests.support import harness

    def test(s, exe):
        app = s.start_app(exe, ini="[SYSTEM]\\nWidth=600\\n")
        win = app.main_window()                  # waits until it is shown
        win.press_for(100, 100, seconds=0.5)     # client coordinates
        shot = win.screenshot()                  # client area as an Image
        harness.check(shot.pixel(100, 100) == harness.BLACK, "no ink")
        s.key("alt+F4")
        box = s.wait_for_window(facts.ExitCaption)
        s.key("Return")
        harness.check(app.wait_exit() == 0, "exit code")

    if __name__ == "__main__":
        harness.main(test)

harness.main(test) takes the executable from the command line (ctest passes
$<TARGET_FILE:Zunpako>), runs the test inside a Session (harness.main(test,
depth=16) gives it a 16-bit screen), prints PASS, or FAIL
with the reason, the program's output and a screenshot saved as
<script>-failure.png in $ZUNPAKO_E2E_OUTPUT (ctest sets it to
build/tests/e2e) or else the working folder, and exits non-zero on failure.

Session(width=1280, height=1024, start_timeout=30, depth=24, tcp=False) (context manager)
                                              depth: the screen's colour depth in bits
                                              (Xvfb -screen 0 WxHxDEPTH): 24 stores a
                                              pixel in 32 bits, 16 and 15 in 16, 8 in 8
                                              tcp: the server also listens on TCP port
                                              6000 + its display number (tcp_port)
    display, env               DISPLAY and an environment for X clients
    start_app(exe, ini=None, env=None, ini_bytes=None, preexec_fn=None,
              user=None, copy=True, argv0=None) -> App
        ini (text) or ini_bytes: written as the settings file beside the
            executable first.
        env: variables added to the program's environment; a value of None
            removes the variable (env={"XDG_CONFIG_HOME": None}).
        preexec_fn: runs in the child before the program (limits, signal
            dispositions).
        argv0: the name the program is started under (its argv[0]), as a
            shell given a bare name passes it; the executable's path when
            None.
        copy: True runs a private copy of exe in the app's folder; False runs
            exe where it lies (an unpacked package). The folders on the way to
            it must then be searchable by the user the program runs as.
        user: an account name ("nobody"): the program runs as that user, with
            the account's uid and primary group and no other groups, from an
            app folder owned by root with mode 0755 (so the user can run the
            copy there but not write beside it; the session folder is made
            searchable for that). HOME is a fresh folder owned by the user
            (App.home) unless env gives HOME (pass an earlier App.home to
            start again with the same home); USER and LOGNAME name the user;
            XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME are removed
            unless env gives them. The private X server takes clients of any
            local user, so no xhost or Xauthority is needed.
    wait_for_window(name, timeout) -> Window   name is matched whole (a regex)
    windows(name) -> [Window]                 visible windows with that name now
    search_windows(*criteria) -> [Window]     xdotool search, again when a window vanished mid-search
    wait_no_window(name, timeout)
    key(*keys), type(text)                    xdotool, to the focused window
    mouse_move(x, y), mouse_down(button), mouse_up(button), click(x, y, button)
    press_for(x, y, seconds)                  one xdotool run: move, hold, release
    drag(x1, y1, x2, y2)
    pointer() -> (x, y)
    screenshot(rect=None) -> Image            the root window, or a part of it
    window_screenshot(window, frame=False)    a window's client area or frame
    save_png(path, rect=None)
    start_weston(xwayland=False) -> Weston    a Wayland session on this server
                                              (see Weston): for start_app's env,
                                              weston.app_env()
    start_desktop(name, mode) -> Desktop      GNOME's mutter ("mutter") or KDE's
                                              KWin ("kwin"), mode "x11",
                                              "xwayland" or "wayland" (see
                                              Desktop); the same Compositor
                                              shape as Weston

App
    dir, executable, ini_path, process
    home                                      the user's HOME when started with user=, else None
    main_window(timeout) -> Window            the visible window named Zunpako
    windows() -> [Window]                     its visible managed windows now (no popups)
    running(), wait_exit(timeout) -> exit code, kill()
    output() -> (stdout, stderr) so far, read_ini() -> text or None

Window (rects are on the screen; cx, cy are client coordinates)
    id, name() (None once the window is gone), exists(), managed() (not a popup)
    client_rect() -> Rect                     the client area on the screen
    frame_extents() -> (left, right, top, bottom)
    frame_rect() -> Rect                      the outer frame on the screen
    to_screen(cx, cy) -> (x, y)
    activate(), resize(w, h) (client size, through the window manager)
    click(cx, cy), press_for(cx, cy, seconds), mouse_move(cx, cy)
    screenshot(frame=False) -> Image          client area, or the whole frame
    wait_closed(timeout)

Image
    width, height, pixel(x, y) -> (r, g, b), crop(x, y, w, h)
    count(colour or predicate), bbox(predicate) -> Rect or None
    dominant() -> (colour, count), save_ppm(path)

Helpers: check(cond, message), wait_until(predicate, timeout, message),
wait_or_none(predicate, timeout) (None on timeout),
stay_true(predicate, seconds, message) for "nothing happens" checks,
Rect(x, y, width, height), colour constants BLACK, WHITE, ..., is_dark(colour),
TestFailure (the failure a test reports), TestSkipped (a setup that cannot
start here: main prints SKIP with the reason and exits with code 77).
"""

import collections
import json
import os
import pwd
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

# The main window, in client coordinates, as tests/support/main_window.json
# has it (the widget tests read the same file): the toolbar's buttons and
# swatches in one row, and the paper below it from PAPER_TOP down.
def _main_window():
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "main_window.json"),
              encoding="utf-8") as facts_file:
        return json.load(facts_file)


_LAYOUT = _main_window()
PAPER_TOP = _LAYOUT["toolbar_height"]
BUTTON_TOP, BUTTON_HEIGHT, BUTTON_WIDTH = _LAYOUT["button_top"], _LAYOUT["button_height"], _LAYOUT["button_width"]
TOOLBAR_MIDDLE = BUTTON_TOP + BUTTON_HEIGHT // 2   # the row through every button and swatch
BUTTONS = [(caption.replace("&", ""), x) for _, caption, x in _LAYOUT["buttons"]]   # (caption, left edge)
SWATCH_WIDTH = _LAYOUT["swatch_width"]
SWATCHES = [(name, x, tuple(ink)) for _, name, x, ink in _LAYOUT["swatches"]]      # (name, left edge, ink)

# The eight inks by name.
_INKS = {name: ink for name, _, ink in SWATCHES}
BLACK, WHITE, AQUA, BLUE = _INKS["black"], _INKS["white"], _INKS["aqua"], _INKS["blue"]
LIME, YELLOW, FUCHSIA, RED = _INKS["lime"], _INKS["yellow"], _INKS["fuchsia"], _INKS["red"]

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024
APP_NAME = "Zunpako"


def button_middle(caption):
    """The middle of the toolbar button with this caption, client coordinates."""
    left = dict(BUTTONS)[caption]
    return (left + BUTTON_WIDTH // 2, TOOLBAR_MIDDLE)


# Window titles (the main window's and its message boxes' is APP_NAME; the
# exit confirmation's is zunpako_facts.ExitCaption).
SAVE_TITLE = "Save As"
OPEN_TITLE = "Open"
PRINT_TITLE = "Print"
VERSION_TITLE = "Version Information"

Rect = collections.namedtuple("Rect", "x y width height")


class TestFailure(Exception):
    """What a test reports when the program does not do what it should."""


class TestSkipped(Exception):
    """What a test raises when something it needs cannot start here; the
    message says what and why."""


def stop(process, timeout=5.0):
    """Asks a process to end (SIGTERM) and kills it if it has not within
    timeout seconds; nothing when it has ended already."""
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_until(predicate, timeout=10.0, message="condition", interval=0.05):
    """Polls predicate until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TestFailure("timed out after %.1f s waiting for %s" % (timeout, message))
        time.sleep(interval)


def wait_or_none(predicate, timeout=10.0, interval=0.05):
    """Like wait_until, but gives None on timeout instead of failing."""
    try:
        return wait_until(predicate, timeout, interval=interval)
    except TestFailure:
        return None


def stay_true(predicate, seconds=0.5, message="condition", interval=0.05):
    """Checks that predicate holds throughout a short span: for things that
    must NOT happen, where there is no event to wait for."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        check(predicate(), message)
        time.sleep(interval)
    check(predicate(), message)


class Image:
    """RGB pixels, rows top first, 3 bytes a pixel."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    @classmethod
    def from_ppm(cls, blob):
        fields = []
        pos = 0
        # Header: "P6", width, height, maxval, separated by whitespace and comments.
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            start = pos
            while not blob[pos:pos + 1].isspace():
                pos += 1
            fields.append(blob[start:pos])
        pos += 1  # the single whitespace byte before the pixels
        if fields[0] != b"P6":
            raise ValueError("not a binary PPM: %r" % fields[0])
        width, height, maxval = (int(f) for f in fields[1:])
        pixels = blob[pos:]
        if maxval > 255:
            # Two bytes a sample, big-endian: keep the high byte.
            pixels = bytes(pixels[0::2])
        if len(pixels) < width * height * 3:
            raise ValueError("short PPM: %d bytes for %dx%d" % (len(pixels), width, height))
        return cls(width, height, bytes(pixels[:width * height * 3]))

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel (%d, %d) outside %dx%d" % (x, y, self.width, self.height))
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, x, y, width, height):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        if x1 <= x0 or y1 <= y0:
            return Image(0, 0, b"")
        rows = [self.data[(row * self.width + x0) * 3:(row * self.width + x1) * 3]
                for row in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def pixels(self):
        """(x, y, (r, g, b)) for every pixel."""
        d = self.data
        for y in range(self.height):
            base = y * self.width * 3
            for x in range(self.width):
                i = base + x * 3
                yield x, y, (d[i], d[i + 1], d[i + 2])

    def count(self, match):
        """How many pixels equal the colour `match` or satisfy it as a predicate."""
        test = match if callable(match) else (lambda c: c == match)
        return sum(1 for _, _, c in self.pixels() if test(c))

    def bbox(self, predicate):
        """The smallest Rect holding every pixel that satisfies predicate, or None."""
        xs, ys = [], []
        for x, y, c in self.pixels():
            if predicate(c):
                xs.append(x)
                ys.append(y)
        if not xs:
            return None
        return Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def dominant(self):
        """The most frequent colour and how many pixels have it."""
        counts = collections.Counter(c for _, _, c in self.pixels())
        return counts.most_common(1)[0] if counts else (None, 0)

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.data)


def is_dark(colour, limit=96):
    return max(colour) < limit


class Window:
    def __init__(self, session, window_id):
        self.session = session
        self.id = int(window_id)

    def __repr__(self):
        return "Window(0x%x)" % self.id

    def _xwininfo(self):
        out = self.session.run("xwininfo", "-id", str(self.id)).stdout
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key.strip()] = value.strip()
        return values

    def exists(self):
        result = self.session.run("xwininfo", "-id", str(self.id), check=False)
        return result.returncode == 0 and "IsViewable" in result.stdout

    def managed(self):
        """Whether the window is one the window manager manages (not an
        override-redirect popup) and is still there."""
        result = self.session.run("xwininfo", "-id", str(self.id), check=False)
        return result.returncode == 0 and "Override Redirect State: no" in result.stdout

    def name(self):
        """The window's name, or None once the window is gone (a box that
        closed between a listing and this question)."""
        result = self.session.run("xdotool", "getwindowname", str(self.id), check=False)
        if result.returncode != 0:
            if "BadWindow" in result.stderr:
                return None
            raise TestFailure("xdotool getwindowname %d failed (%d): %s"
                              % (self.id, result.returncode, result.stderr.strip()))
        return result.stdout.rstrip("\n")

    def client_rect(self):
        v = self._xwininfo()
        return Rect(int(v["Absolute upper-left X"]), int(v["Absolute upper-left Y"]),
                    int(v["Width"]), int(v["Height"]))

    def frame_extents(self):
        """(left, right, top, bottom) border widths the window manager added."""
        out = self.session.run("xprop", "-id", str(self.id), "_NET_FRAME_EXTENTS").stdout
        numbers = re.findall(r"\d+", out.partition("=")[2])
        if len(numbers) != 4:
            return (0, 0, 0, 0)
        return tuple(int(n) for n in numbers)

    def frame_rect(self):
        c = self.client_rect()
        left, right, top, bottom = self.frame_extents()
        return Rect(c.x - left, c.y - top, c.width + left + right, c.height + top + bottom)

    def to_screen(self, cx, cy):
        c = self.client_rect()
        return c.x + cx, c.y + cy

    def activate(self):
        self.session.xdotool("windowactivate", "--sync", str(self.id))

    def resize(self, width, height):
        """Asks for a client size the way a program would; the window manager decides."""
        self.session.xdotool("windowsize", str(self.id), str(width), str(height))

    def mouse_move(self, cx, cy):
        self.session.mouse_move(*self.to_screen(cx, cy))

    def click(self, cx, cy, button=1):
        self.session.click(*self.to_screen(cx, cy), button=button)

    def press_for(self, cx, cy, seconds, button=1):
        self.session.press_for(*self.to_screen(cx, cy), seconds=seconds, button=button)

    def screenshot(self, frame=False):
        return self.session.window_screenshot(self, frame)

    def wait_closed(self, timeout=10.0):
        wait_until(lambda: not self.exists(), timeout, "window %r to close" % self)


def error_text_area(box):
    """Where an error box's message stands in the box: its dark text right
    of the red icon and above the button row; None while no icon shows."""
    shot = box.screenshot()
    icon = shot.bbox(lambda c: c[0] > 200 and c[1] < 80 and c[2] < 80)
    if icon is None:
        return None
    left = icon.x + icon.width + 2
    found = shot.crop(left, 0, shot.width - left, shot.height - 40).bbox(
        lambda c: max(c) < 80 and c[0] == c[1] == c[2])
    return found and found._replace(x=found.x + left)


class App:
    """One run of the program from a private copy of its executable."""

    def __init__(self, session, executable, ini=None, env=None, ini_bytes=None, preexec_fn=None,
                 user=None, copy=True, argv0=None):
        self.session = session
        self.dir = tempfile.mkdtemp(prefix="app-", dir=session.dir)
        self.home = None
        if copy:
            self.executable = os.path.join(self.dir, os.path.basename(executable))
            shutil.copy2(executable, self.executable)
        else:
            self.executable = os.path.abspath(executable)
        self.ini_path = os.path.splitext(self.executable)[0] + ".INI"
        if ini is not None:
            ini_bytes = ini.encode("utf-8")
        if ini_bytes is not None:
            with open(self.ini_path, "wb") as f:
                f.write(ini_bytes)
        runtime = os.path.join(self.dir, "runtime")
        os.mkdir(runtime, 0o700)
        app_env = session.client_env()
        app_env.update({
            "QT_QPA_PLATFORM": "xcb",
            "XDG_RUNTIME_DIR": runtime,
            # No session bus: nothing of the host's desktop is reached.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(runtime, "no-bus"),
            "NO_AT_BRIDGE": "1",
        })
        account = None
        if user is not None:
            account = pwd.getpwnam(user)
            env = dict(env or {})
            self._prepare_user(account, runtime, app_env, env)
        for name, value in (env or {}).items():
            if value is None:
                app_env.pop(name, None)
            else:
                app_env[name] = value
        self._stdout_path = os.path.join(self.dir, "stdout.txt")
        self._stderr_path = os.path.join(self.dir, "stderr.txt")
        identity = {}
        if account is not None:
            identity = {"user": account.pw_uid, "group": account.pw_gid, "extra_groups": []}
        with open(self._stdout_path, "wb") as out, open(self._stderr_path, "wb") as err:
            self.process = subprocess.Popen([argv0 or self.executable], executable=self.executable,
                                            cwd=self.dir, env=app_env,
                                            stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                            preexec_fn=preexec_fn, **identity)
        self.exit_code = None

    def _prepare_user(self, account, runtime, app_env, env):
        """Sets up a run as another user: see Session.start_app."""
        # The user may enter the session's and the app's folders and run the
        # copy, but not write beside it.
        os.chmod(self.session.dir, 0o711)
        os.chmod(self.dir, 0o755)
        os.chown(runtime, account.pw_uid, account.pw_gid)
        if "HOME" in env:
            self.home = env["HOME"]
        else:
            self.home = os.path.join(self.dir, "home")
            os.mkdir(self.home, 0o700)
            os.chown(self.home, account.pw_uid, account.pw_gid)
            env["HOME"] = self.home
        env.setdefault("USER", account.pw_name)
        env.setdefault("LOGNAME", account.pw_name)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            if name not in env:
                app_env.pop(name, None)

    def running(self):
        return self.process.poll() is None

    def main_window(self, timeout=20.0):
        """The program's main window once it is visible: its own, not one of
        another copy's (which may be closing)."""
        def find():
            if not self.running():
                raise TestFailure("the program ended with code %s before showing its window\n%s"
                                  % (self.process.returncode, self.describe_output()))
            found = self.session.search_windows("--all", "--onlyvisible", "--pid", str(self.process.pid),
                                                "--name", "^(%s)$" % APP_NAME)
            return found[0] if found else None
        window = wait_until(find, timeout, "the main window %r" % APP_NAME)
        # A window is visible a moment before the window manager has framed it.
        wait_until(lambda: any(window.frame_extents()), timeout, "the window's frame")
        return window

    def windows(self):
        """The program's visible windows that the window manager manages: its
        main window, boxes and dialogs. Popups (a file name field's list of
        completions, a tool tip) are left out: they are override-redirect
        windows, and Qt names an untitled one after the program, as a box
        is named; they come and go of their own accord."""
        found = self.session.search_windows("--onlyvisible", "--pid", str(self.process.pid))
        return [w for w in found if w.managed()]

    def wait_exit(self, timeout=10.0):
        try:
            self.exit_code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("the program did not end within %.1f s" % timeout)
        return self.exit_code

    def kill(self):
        stop(self.process)

    def output(self):
        def read(path):
            try:
                with open(path, "rb") as f:
                    return f.read().decode("utf-8", "replace")
            except OSError:
                return ""
        return read(self._stdout_path), read(self._stderr_path)

    def describe_output(self):
        out, err = self.output()
        return "--- program stdout ---\n%s--- program stderr ---\n%s" % (out, err)

    def read_ini(self):
        return read_text(self.ini_path)


def read_text(path):
    """A file's text (bytes that are not UTF-8 replaced); None when there is
    no such file."""
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return None


class Session:
    """A private X server with a window manager, and the programs started on it."""

    def __init__(self, width=SCREEN_WIDTH, height=SCREEN_HEIGHT, start_timeout=30.0, depth=24, tcp=False):
        self.width = width
        self.height = height
        self.depth = depth
        self.tcp = tcp
        self.start_timeout = start_timeout
        self.dir = None
        self.display = None
        self.apps = []
        self.compositors = []
        self._xvfb = None
        self._wm = None

    # lifecycle

    def __enter__(self):
        try:
            self.dir = tempfile.mkdtemp(prefix="zunpako-e2e-")
            self._start_xvfb()
            self._start_wm()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        for app in self.apps:
            app.kill()
        self.apps = []
        for compositor in reversed(self.compositors):
            compositor.close()
        self.compositors = []
        for proc in (self._wm, self._xvfb):
            if proc is not None:
                stop(proc)
        self._wm = self._xvfb = None
        if self.dir is not None:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            with open(os.path.join(self.dir, "xvfb.log"), "wb") as log:
                self._xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     "%dx%dx%d" % (self.width, self.height, self.depth),
                     "-listen" if self.tcp else "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            os.close(write_end)
            write_end = None
            # Xvfb writes the display number it took once it accepts connections.
            number = b""
            deadline = time.monotonic() + self.start_timeout
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or self._xvfb.poll() is not None:
                    raise RuntimeError("Xvfb did not start:\n" + self._log("xvfb.log"))
                ready, _, _ = select.select([read_end], [], [], min(left, 0.5))
                if ready:
                    chunk = os.read(read_end, 64)
                    if not chunk:
                        raise RuntimeError("Xvfb closed its display pipe:\n" + self._log("xvfb.log"))
                    number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _start_wm(self):
        env = self.client_env()
        for sub in ("config", "cache", "home"):
            os.makedirs(os.path.join(self.dir, sub), exist_ok=True)
        env.update({"XDG_CONFIG_HOME": os.path.join(self.dir, "config"),
                    "XDG_CACHE_HOME": os.path.join(self.dir, "cache"),
                    "HOME": os.path.join(self.dir, "home")})
        with open(os.path.join(self.dir, "openbox.log"), "wb") as log:
            self._wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                        stdin=subprocess.DEVNULL, stdout=log, stderr=log)

        def announced():
            if self._wm.poll() is not None:
                raise RuntimeError("openbox ended at start:\n" + self._log("openbox.log"))
            out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout
            return "window id #" in out
        wait_until(announced, self.start_timeout, "openbox to take the screen")
        # openbox announces itself before it has finished starting, and a window
        # mapped in between may never be framed or shown. Ready means: a fresh
        # window gets a frame.
        deadline = time.monotonic() + self.start_timeout
        while not self._probe_frames_window():
            if time.monotonic() >= deadline or self._wm.poll() is not None:
                raise RuntimeError("openbox does not frame new windows:\n" + self._log("openbox.log"))

    def _probe_frames_window(self, wait=2.0):
        """Maps a small window (xev's) and tells whether openbox framed it."""
        name = "zunpako-e2e-probe"
        probe = subprocess.Popen(["xev", "-name", name, "-geometry", "8x8+0+0"],
                                 env=self.client_env(), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def framed():
                return any(any(w.frame_extents()) for w in self.windows(name))
            try:
                wait_until(framed, wait, "the probe window's frame")
                return True
            except TestFailure:
                return False
        finally:
            probe.terminate()
            probe.wait()
            wait_until(lambda: not self.windows(name), 10, "the probe window to go")

    def _log(self, name):
        try:
            with open(os.path.join(self.dir, name), "rb") as f:
                return f.read().decode("utf-8", "replace")[-4000:]
        except OSError:
            return ""

    @property
    def tcp_port(self):
        """The TCP port the server listens on (Session(tcp=True))."""
        return 6000 + int(self.display.lstrip(":"))

    # running things on the display

    def client_env(self):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "SESSION_MANAGER", "XAUTHORITY", "QT_QPA_PLATFORM",
                     "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                     "QT_FONT_DPI"):
            env.pop(name, None)
        env["DISPLAY"] = self.display
        env.setdefault("LANG", "C.UTF-8")
        return env

    @property
    def env(self):
        return self.client_env()

    def run(self, *args, check=True, timeout=20.0):
        try:
            result = subprocess.run(list(args), env=self.client_env(), capture_output=True,
                                    timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("%s did not finish within %.1f s" % (" ".join(args), timeout))
        result.stdout = result.stdout.decode("utf-8", "replace")
        result.stderr = result.stderr.decode("utf-8", "replace")
        if check and result.returncode != 0:
            raise TestFailure("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                     result.stderr.strip()))
        return result

    def xdotool(self, *args, timeout=20.0):
        return self.run("xdotool", *[str(a) for a in args], timeout=timeout).stdout

    def start_app(self, executable, ini=None, env=None, ini_bytes=None, preexec_fn=None,
                  user=None, copy=True, argv0=None):
        """Starts a private copy of the executable (or the executable itself
        with copy=False); ini (text) or ini_bytes is written as its settings
        file first. env adds variables to its environment, None removing
        one. preexec_fn, if given, runs in the child just before the program
        starts, e.g. to set resource limits. user runs it as that account
        with a home of its own; argv0 names it in its argv[0]; the module
        docstring has the details."""
        app = App(self, executable, ini=ini, env=env, ini_bytes=ini_bytes, preexec_fn=preexec_fn,
                  user=user, copy=copy, argv0=argv0)
        self.apps.append(app)
        return app

    # windows

    def windows(self, name):
        """Visible windows whose whole name is `name` (a regular expression)."""
        return self.search_windows("--onlyvisible", "--name", "^(%s)$" % name)

    def search_windows(self, *criteria, timeout=10.0):
        """The windows `xdotool search` finds with these criteria. xdotool
        has no X error handler: a window that goes away while it looks at
        the window tree ends it with BadWindow (exit code 1, as when nothing
        matches, and no list). That says nothing of the windows asked for,
        so the search runs again until one gets through."""
        deadline = time.monotonic() + timeout
        while True:
            result = self.run("xdotool", "search", *criteria, check=False)
            if result.returncode == 0 or (result.returncode == 1 and not result.stderr.strip()):
                return [Window(self, w) for w in result.stdout.split()]
            if "X Error" not in result.stderr or time.monotonic() >= deadline:
                raise TestFailure("xdotool search %s failed (%d): %s"
                                  % (" ".join(criteria), result.returncode, result.stderr.strip()))

    def wait_for_window(self, name, timeout=10.0):
        found = wait_until(lambda: self.windows(name), timeout, "a window named %r" % name)
        return found[0]

    def wait_no_window(self, name, timeout=10.0):
        wait_until(lambda: not self.windows(name), timeout, "no window named %r" % name)

    # keyboard and mouse (screen coordinates)

    def key(self, *keys):
        """Key strokes (xdotool names: "Return", "alt+F4", "n") to the focused window."""
        self.xdotool("key", "--clearmodifiers", "--delay", "40", *keys)

    def type(self, text):
        self.xdotool("type", "--clearmodifiers", "--delay", "40", text)

    def mouse_move(self, x, y):
        # --sync waits for the pointer to move, for ever if it is there already.
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", x, y)

    def mouse_down(self, button=1):
        self.xdotool("mousedown", button)

    def mouse_up(self, button=1):
        self.xdotool("mouseup", button)

    def click(self, x, y, button=1):
        self.mouse_move(x, y)
        self.xdotool("click", button)

    def press_for(self, x, y, seconds, button=1):
        """Moves to (x, y) (from a pixel away, so the program sees a move),
        holds the button for `seconds` without moving, and releases it; one
        xdotool run, so the hold is timed by xdotool alone."""
        self.xdotool("mousemove", "--sync", x + 1, y + 1, "mousemove", "--sync", x, y,
                     "sleep", "0.1", "mousedown", button, "sleep", "%.3f" % seconds,
                     "mouseup", button, timeout=seconds + 20)

    def drag(self, x1, y1, x2, y2, button=1, steps=10):
        """Presses at (x1, y1), moves in steps to (x2, y2) and releases; one xdotool run."""
        args = ["mousemove", x1, y1, "sleep", "0.1", "mousedown", button]
        for i in range(1, steps + 1):
            args += ["sleep", "0.03", "mousemove",
                     x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps]
        self.xdotool(*args, "sleep", "0.1", "mouseup", button)

    def pointer(self):
        out = self.xdotool("getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    # screen

    def screenshot(self, rect=None):
        """The root window, or the part of it inside rect, as an Image."""
        result = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"],
                                env=self.client_env(), capture_output=True, timeout=30)
        if result.returncode != 0:
            raise TestFailure("import failed: " + result.stderr.decode("utf-8", "replace"))
        image = Image.from_ppm(result.stdout)
        return image if rect is None else image.crop(*rect)

    def window_screenshot(self, window, frame=False):
        """A window's client area, or its whole frame, as an Image."""
        return self.screenshot(window.frame_rect() if frame else window.client_rect())

    def start_weston(self, xwayland=False):
        """weston on this server (see Weston); it ends with the session."""
        weston = Weston(self, xwayland=xwayland)
        self.compositors.append(weston)
        return weston

    def start_desktop(self, name, mode):
        """GNOME's mutter (name "mutter") or KDE's KWin ("kwin") on this
        server in mode "x11", "xwayland" or "wayland" (see Desktop); it ends
        with the session. One that cannot start here raises TestSkipped."""
        desktop = DESKTOPS[name](self, mode)
        self.compositors.append(desktop)
        return desktop

    def save_png(self, path, rect=None):
        args = ["import", "-silent", "-window", "root"]
        if rect is not None:
            args += ["-crop", "%dx%d+%d+%d" % (rect.width, rect.height, rect.x, rect.y), "+repage"]
        # -strip leaves out time stamps, so the same screen gives the same file.
        subprocess.run(args + ["-strip", "png:" + path], env=self.client_env(), check=True,
                       capture_output=True, timeout=30)


# What a nested compositor's screen leaves of the session's: room for the
# frame openbox draws around its output window.
OUTPUT_MARGIN = 64


START_ATTEMPTS = 4


class Compositor:
    """What a test sees of a compositor or desktop window manager running on
    the session's X server, whichever it is: the session's pointer and
    keyboard are its seat (xdotool on the session's display drives it), and
    what it puts on screen is a part of the session's screen.

    width, height, origin   its screen, and where that lies on the session's
    to_session(x, y)        a point of its screen on the session's
    app_env()               variables for start_app, as its desktop sets
                            them for a program the user starts
    x_display()             the X server its X clients use (Xwayland's, or the
                            session's for an X11 desktop), for their windows
    screenshot(rect=None)   its screen, or a part of it, as an Image taken on
                            the session's screen
    log()                   what its processes wrote
    close()                 stops every process it started, removes its files

    Each process runs in a process group of its own, which close() ends
    whole (with Xwayland and whatever else it started).
    """

    name = "compositor"

    def __init__(self, session):
        self.session = session
        self.runtime = tempfile.mkdtemp(prefix=self.name + "-", dir=session.dir)
        os.chmod(self.runtime, 0o700)
        self.width, self.height = session.width, session.height
        self.origin = (0, 0)
        self.xwayland_display = None
        self.xauthority = None
        self._processes = []      # (label, Popen, log path), ended in reverse order
        self._files = []          # removed by close()
        self._sockets = []        # closed by close()

    def _spawn(self, label, args, env, **options):
        path = os.path.join(self.session.dir, "%s-%s.log" % (label, os.path.basename(self.runtime)))
        with open(path, "wb") as log:
            try:
                process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=log, start_new_session=True, **options)
            except OSError as error:
                raise TestSkipped("%s cannot run here: %s" % (args[0], error))
        self._processes.append((label, process, path))
        return process

    def _check_running(self):
        for label, process, path in self._processes:
            if process.poll() is not None:
                raise TestSkipped("%s ended with code %s at start:\n%s"
                                   % (label, process.returncode, self.log()[-3000:]))

    def _starting(self, predicate, timeout, what):
        """wait_until for start-up: the processes must keep running, and a
        setup that does not come up is skipped with what it logged."""
        def check():
            self._check_running()
            return predicate()
        try:
            return wait_until(check, timeout, what, interval=0.1)
        except TestFailure as failure:
            raise TestSkipped("%s: %s\n%s" % (self.name, failure, self.log()[-3000:]))

    def log(self):
        parts = []
        for label, _, path in self._processes:
            text = read_text(path)
            if text:
                parts.append("[%s]\n%s" % (label, text))
        return "\n".join(parts)

    def to_session(self, x, y):
        """A point of its screen on the session's screen."""
        return x + self.origin[0], y + self.origin[1]

    def screenshot(self, rect=None):
        """Its screen, or the part of it inside rect, as an Image."""
        x, y = self.origin
        rect = rect or Rect(0, 0, self.width, self.height)
        return self.session.screenshot(Rect(x + rect.x, y + rect.y, rect.width, rect.height))

    def app_env(self):
        return {"WAYLAND_DISPLAY": getattr(self, "socket", None), "DISPLAY": self.xwayland_display,
                "QT_QPA_PLATFORM": None}

    def x_display(self):
        if self.xwayland_display is None:
            raise TestFailure("%s runs no Xwayland" % self.name)
        return XDisplay(self.session, self.xwayland_display, self.xauthority)

    def _find_output(self):
        """The window on the session's display that shows its screen (framed
        by openbox, of the screen's size); sets origin."""
        def found():
            out = self.session.run("xwininfo", "-root", "-tree", check=False).stdout
            size = r"\s%dx%d\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)" % (self.width, self.height)
            for match in re.finditer(r"(0x[0-9a-f]+) .*" + size, out):
                window = Window(self.session, int(match.group(1), 16))
                if window.exists() and any(window.frame_extents()):
                    return window
            return None
        self.output = self._starting(found, self.session.start_timeout, "its output window")
        client = self.output.client_rect()
        self.origin = (client.x, client.y)

    def park_pointer(self):
        """Moves the pointer onto the session's bare root, off the output
        window and its frame, so that the next move onto the output is an
        entry there that sets the compositor's pointer where it lands."""
        frame = self.output.frame_rect()
        x = frame.x + frame.width + 2 if frame.x + frame.width + 2 < self.session.width else frame.x - 3
        y = frame.y + frame.height + 2 if frame.y + frame.height + 2 < self.session.height else frame.y - 3
        check(0 <= x < self.session.width and 0 <= y < self.session.height,
              "no bare root beside the output window %s" % (frame,))
        self.session.mouse_move(x, y)

    def _stop_group(self, process, timeout=5.0):
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            pass
        # Whatever else is in the group (Xwayland, a helper) goes too.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()

    def _take_lock(self, lock):
        """Makes the X lock file, naming this test's process, for close() to
        remove; False where it is there already (another server's)."""
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            return False
        with os.fdopen(fd, "w") as f:
            f.write("%10d\n" % os.getpid())
        self._files.append(lock)
        return True

    def close(self):
        for _, process, _ in reversed(self._processes):
            self._stop_group(process)
        for sock in self._sockets:
            sock.close()
        self._sockets = []
        for path in self._files:
            try:
                os.unlink(path)
            except OSError:
                pass
        self._files = []


class Weston(Compositor):
    """weston 10 with its X11 backend: one output window on the session's X
    server, framed by openbox at `origin`, so the session's pointer is
    weston's seat (xdotool on the session's display moves and presses there)
    and a point (x, y) of weston's screen is to_session(x, y) on the
    session's. With xwayland=True weston also runs Xwayland, whose display it
    picks itself (xwayland_display, from weston's log).

    The Compositor shape, and:
    socket                  the Wayland socket, an absolute path (a program
                            finds it as WAYLAND_DISPLAY whatever its
                            XDG_RUNTIME_DIR)
    app_env()               WAYLAND_DISPLAY, DISPLAY (Xwayland's with
                            xwayland=True, else none) and no QT_QPA_PLATFORM,
                            as a Wayland session sets them

    weston takes the pointer's place from the entry into its output window
    and then follows it by differences; an entry handled before its first
    repaint puts the pointer at (0, 0) for good. Once weston has drawn its
    screen the pointer is therefore moved off the window onto the bare root,
    so that the test's first move onto it is an entry that weston reads right.
    """

    name = "weston"

    def __init__(self, session, xwayland=False, start_timeout=30.0):
        super().__init__(session)
        self.socket = os.path.join(self.runtime, "wayland-zunpako")
        env = session.client_env()
        env["XDG_RUNTIME_DIR"] = self.runtime
        # --idle-time=0: the shell never locks the screen during a test.
        # Pixman: the GL renderer shows red and blue swapped on Xvfb. The
        # output leaves room for openbox's frame around its window.
        self.width, self.height = session.width - OUTPUT_MARGIN, session.height - OUTPUT_MARGIN
        args = ["weston", "--backend=x11-backend.so", "--socket=" + os.path.basename(self.socket),
                "--width=%d" % self.width, "--height=%d" % self.height, "--idle-time=0",
                "--use-pixman"]
        if xwayland:
            args.append("--xwayland")
        try:
            self.process = self._spawn("weston", args, env)
            wait_until(self._ready, start_timeout, "weston's socket")
            self.origin = wait_until(self._output_origin, start_timeout, "weston's output window")
            if xwayland:
                self.xwayland_display = wait_until(self._announced_display, start_timeout,
                                                   "weston's Xwayland display")
            # The shell's panel, drawn with the first repaints, shows weston
            # is up; the pointer then leaves the window once.
            wait_until(self._panel_shown, start_timeout, "weston's panel")
            self.park_pointer()
        except BaseException:
            self.close()
            raise

    def _check_running(self):
        if self.process.poll() is not None:
            raise TestFailure("weston ended with code %s:\n%s" % (self.process.returncode, self.log()[-4000:]))

    def _ready(self):
        self._check_running()
        return os.path.exists(self.socket)

    def _output_origin(self):
        self._check_running()
        found = re.search(r"x11 output \d+x\d+, window id (\d+)", self.log())
        if not found:
            return None
        output = Window(self.session, found.group(1))
        if not output.exists() or not any(output.frame_extents()):
            return None
        client = output.client_rect()
        if (client.width, client.height) != (self.width, self.height):
            return None
        self.output = output
        return (client.x, client.y)

    def _panel_shown(self):
        """The shell's panel along the top edge: not the black of an output
        window never drawn."""
        self._check_running()
        colour, _ = self.screenshot(Rect(0, 0, self.width, 16)).dominant()
        return colour not in (None, BLACK)

    def _announced_display(self):
        self._check_running()
        found = re.search(r"xserver listening on display (:\d+)", self.log())
        return found.group(1) if found else None


class Desktop(Compositor):
    """GNOME's mutter or KDE's KWin on the session's X server, as a user's
    desktop there, in one of three modes:

    "x11"       the X11 window manager and compositor of the session's X
                server itself (it replaces openbox); programs run on X11
                there (QT_QPA_PLATFORM=xcb)
    "xwayland"  a nested Wayland session: the compositor's output is a
                window on the session's display (framed by openbox), and it
                runs Xwayland; a program gets WAYLAND_DISPLAY and DISPLAY
                (Xwayland's) and no QT_QPA_PLATFORM, so Qt takes X11 through
                Xwayland, its default there
    "wayland"   the same session, the program on Wayland itself
                (QT_QPA_PLATFORM=wayland)

    Each has a session bus of its own (dbus-daemon on RUNTIME/bus) and a
    private XDG_RUNTIME_DIR (mode 0700) and HOME; the program gets the bus,
    XDG_SESSION_TYPE and XDG_CURRENT_DESKTOP as the desktop gives them.
    """

    desktop = None           # XDG_CURRENT_DESKTOP
    own_env = {}             # more variables for the desktop's own processes
    x11_command = None       # the X11 window manager, replacing openbox
    MODES = ("x11", "xwayland", "wayland")

    def __init__(self, session, mode):
        check(mode in self.MODES, "no such mode %r" % mode)
        super().__init__(session)
        self.mode = mode
        self.socket = None
        self.bus = "unix:path=" + os.path.join(self.runtime, "bus")
        # An X server starting beside it may take the display number it
        # chose between its look at the lock files and its bind, and mutter
        # gives up after 50 numbers in use: it starts again.
        for attempt in range(1, START_ATTEMPTS + 1):
            try:
                self._start(session, mode)
                return
            except TestSkipped:
                self.close()
                log = self.log()
                if attempt == START_ATTEMPTS or not ("Address already in use" in log
                                                     or "Failed to create an X lock file" in log):
                    raise
                time.sleep(3 * attempt)  # for the servers of other tests to come up or go
                print("%s: a display number was taken at start; starting again" % self.name)
                self._processes = []
                self.xwayland_display = self.xauthority = None
            except BaseException:
                self.close()
                raise

    def _start(self, session, mode):
        self.socket = None if mode == "x11" else os.path.join(self.runtime, "wayland-zunpako")
        # What an earlier attempt left.
        for stale in (self.socket, self.socket and self.socket + ".lock", self.bus.partition("=")[2]):
            if stale and os.path.exists(stale):
                os.unlink(stale)
        self._start_bus()
        if mode == "x11":
            self._start_x11()
            self._wait_for_window_manager()
        else:
            self.width, self.height = session.width - OUTPUT_MARGIN, session.height - OUTPUT_MARGIN
            self._start_wayland()
            self._starting(lambda: os.path.exists(self.socket), session.start_timeout,
                           "its Wayland socket")
            self._find_output()
            self._starting(self._drawn, session.start_timeout, "its first picture")
            self._starting(self._xwayland_ready, session.start_timeout, "its Xwayland")
            self.park_pointer()

    def base_env(self):
        """The environment of the desktop's own processes."""
        env = self.session.client_env()
        home = os.path.join(self.runtime, "home")
        for sub in ("", ".config", ".cache", ".local/share"):
            os.makedirs(os.path.join(home, sub), exist_ok=True)
        env.update({"XDG_RUNTIME_DIR": self.runtime, "DBUS_SESSION_BUS_ADDRESS": self.bus,
                    "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                    "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                    "XDG_CURRENT_DESKTOP": self.desktop, "NO_AT_BRIDGE": "1"})
        for name in ("XDG_SESSION_TYPE", "DESKTOP_SESSION", "SESSION_MANAGER"):
            env.pop(name, None)
        env.update(self.own_env)
        return env

    def _start_x11(self):
        self.process = self._spawn(self.name, self.x11_command, self.base_env())

    def _start_bus(self):
        # dbus-daemon prints its address once it takes connections.
        read_end, write_end = os.pipe()
        try:
            self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--address=" + self.bus,
                                 "--print-address=%d" % write_end], self.base_env(), pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            ready, _, _ = select.select([read_end], [], [], self.session.start_timeout)
            if not ready or not os.read(read_end, 4096):
                raise TestSkipped("dbus-daemon did not start:\n" + self.log()[-3000:])
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _wait_for_window_manager(self):
        """Up once it has taken the screen from openbox and frames a new window."""
        def announced():
            out = self.session.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout
            found = re.search(r"window id # (0x[0-9a-f]+)", out)
            if not found:
                return False
            name = self.session.run("xprop", "-id", found.group(1), "_NET_WM_NAME", check=False).stdout
            return self.wm_name.lower() in name.lower()
        self._starting(announced, self.session.start_timeout, "%s to take the screen" % self.wm_name)
        self._starting(self.session._probe_frames_window, self.session.start_timeout,
                       "%s to frame a new window" % self.wm_name)

    def _drawn(self):
        return True

    def _xwayland_ready(self):
        if self.xwayland_display is None:
            self.xwayland_display = self._xwayland_number()
            if self.xwayland_display is None:
                return False
        return self.x_display().run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                    check=False).returncode == 0

    def app_env(self):
        env = {"DBUS_SESSION_BUS_ADDRESS": self.bus, "XDG_CURRENT_DESKTOP": self.desktop,
               "XAUTHORITY": self.xauthority}
        if self.mode == "x11":
            env.update({"DISPLAY": self.session.display, "QT_QPA_PLATFORM": "xcb",
                        "WAYLAND_DISPLAY": None, "XDG_SESSION_TYPE": "x11"})
        else:
            env.update({"DISPLAY": self.xwayland_display, "WAYLAND_DISPLAY": self.socket,
                        "XDG_SESSION_TYPE": "wayland",
                        "QT_QPA_PLATFORM": "wayland" if self.mode == "wayland" else None})
        return env

    def x_display(self):
        if self.mode == "x11":
            return self.session
        return super().x_display()

    def park_pointer(self):
        if self.mode != "x11":
            super().park_pointer()


class Mutter(Desktop):
    """GNOME's mutter (see Desktop). Nested, it opens its output window
    itself and starts Xwayland when the first X client connects, on the
    first display numbers free from :0 (one public, named in its log, one
    for its own services), with an Xauthority file of its own in the
    runtime folder."""

    name = "mutter"
    desktop = "GNOME"
    wm_name = "Mutter"
    own_env = {"GSETTINGS_BACKEND": "memory"}
    x11_command = ["mutter", "--x11", "--replace", "--sm-disable"]

    def _start_wayland(self):
        self._hold_squatted_numbers()
        env = self.base_env()
        env["MUTTER_DEBUG_DUMMY_MODE_SPECS"] = "%dx%d" % (self.width, self.height)
        self.process = self._spawn("mutter", ["mutter", "--nested", "--wayland", "--sm-disable",
                                              "--wayland-display=" + os.path.basename(self.socket)],
                                   env)

    def _hold_squatted_numbers(self):
        """mutter takes the first display numbers without a lock file and
        ends if one of them is bound all the same (by a server whose lock
        file has gone): such numbers get a lock file of this test's, which
        close() removes."""
        import socket
        for number in range(0, 60):
            lock = "/tmp/.X%d-lock" % number
            if os.path.exists(lock):
                continue
            probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                probe.bind("\0/tmp/.X11-unix/X%d" % number)
                continue        # free: mutter may have it
            except OSError:
                pass
            finally:
                probe.close()
            if not self._take_lock(lock):
                continue

    def _xwayland_number(self):
        # mutter takes two displays, one for the session and one for its
        # own services; its log names the first.
        found = re.search(r"Using public X11 display (:\d+)", self.log())
        auth = [f for f in os.listdir(self.runtime) if f.startswith(".mutter-Xwaylandauth.")]
        if not found or not auth:
            return None
        self.xauthority = os.path.join(self.runtime, auth[0])
        return found.group(1)

    def _drawn(self):
        """Its screen shows the stage's background: not the black of an
        output window never drawn."""
        colour, count = self.screenshot(Rect(0, 0, self.width, 16)).dominant()
        return colour != BLACK


class KWin(Desktop):
    """KDE's KWin (see Desktop). kwin_wayland carries a file capability that
    a container may not grant: a plain copy of it (copying drops the
    capability) runs instead. KWin does not open Xwayland's sockets itself:
    as kwin_wayland_wrapper does, this binds /tmp/.X11-unix/XN and the
    abstract @/tmp/.X11-unix/XN for the first free N (taking /tmp/.XN-lock
    first) and hands the listening sockets over with --xwayland-fd. It
    paints with QPainter (KWIN_COMPOSE=Q): nested GL fails here."""

    name = "kwin"
    desktop = "KDE"
    wm_name = "KWin"
    own_env = {"KWIN_COMPOSE": "Q", "QT_QPA_PLATFORM": "xcb"}
    x11_command = ["kwin_x11", "--replace"]

    def _start_wayland(self):
        binary = os.path.join(self.runtime, "kwin_wayland")
        try:
            shutil.copyfile(shutil.which("kwin_wayland") or "/usr/bin/kwin_wayland", binary)
        except OSError as error:
            raise TestSkipped("no kwin_wayland to copy: %s" % error)
        os.chmod(binary, 0o755)
        number, sockets = self._bind_x_sockets()
        self.xwayland_display = ":%d" % number
        env = self.base_env()
        env.pop("QT_QPA_PLATFORM")
        args = [binary, "--x11-display", self.session.display,
                "--socket", os.path.basename(self.socket),
                "--width", str(self.width), "--height", str(self.height),
                "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
                "--xwayland", "--xwayland-display", self.xwayland_display]
        for sock in sockets:
            args += ["--xwayland-fd", str(sock.fileno())]
        self.process = self._spawn("kwin", args, env, pass_fds=[s.fileno() for s in sockets])

    def _bind_x_sockets(self):
        import socket
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        # From 100 up: mutter and the X servers of other tests count from 0.
        for number in range(100, 1000):
            lock = "/tmp/.X%d-lock" % number
            if not self._take_lock(lock):
                continue
            path = "/tmp/.X11-unix/X%d" % number
            abstract = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                abstract.bind("\0" + path)
            except OSError:
                abstract.close()
                continue   # a server without a lock file has it; the lock stays ours till close
            try:
                os.unlink(path)  # left by a server that is gone: no lock file named it
            except FileNotFoundError:
                pass
            named = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            named.bind(path)
            self._files.append(path)
            for sock in (named, abstract):
                sock.listen(16)
                sock.set_inheritable(True)
                self._sockets.append(sock)
            return number, [named, abstract]
        raise TestSkipped("no free X display number for Xwayland")

    def _xwayland_number(self):
        return self.xwayland_display


DESKTOPS = {"mutter": Mutter, "kwin": KWin}


class XDisplay(Session):
    """Another X server of the session (Xwayland inside weston): its windows
    and their pictures, asked with the same tools. Input stays with the
    session, whose pointer is weston's seat. Rootless, it has no picture of
    its root window: a window's screenshot is taken of the window itself."""

    def __init__(self, session, display, xauthority=None):
        super().__init__(session.width, session.height)
        self.dir = session.dir
        self.display = display
        self.xauthority = xauthority

    def client_env(self):
        env = super().client_env()
        if self.xauthority:
            env["XAUTHORITY"] = self.xauthority
        return env

    def close(self):
        pass

    def window_screenshot(self, window, frame=False):
        if frame:
            raise TestFailure("no frame pictures on a rootless X server")
        result = subprocess.run(["import", "-silent", "-window", str(window.id), "-depth", "8", "ppm:-"],
                                env=self.client_env(), capture_output=True, timeout=30)
        if result.returncode != 0:
            raise TestFailure("import failed: " + result.stderr.decode("utf-8", "replace"))
        return Image.from_ppm(result.stdout)


def main(test, name=None, **session_options):
    """Runs test(session, executable) with the executable named on the command
    line, in a Session made with session_options (such as depth=16)."""
    name = name or os.path.splitext(os.path.basename(sys.argv[0]))[0]
    if len(sys.argv) < 2:
        sys.stderr.write("usage: %s PATH/TO/Zunpako\n" % sys.argv[0])
        sys.exit(2)
    executable = os.path.abspath(sys.argv[1])
    if not os.access(executable, os.X_OK):
        sys.stderr.write("%s: no executable at %s\n" % (name, executable))
        sys.exit(2)
    # ctest's timeout ends a test with SIGTERM: the session still cleans up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    try:
        with Session(**session_options) as session:
            try:
                test(session, executable)
            except TestSkipped:
                raise
            except BaseException:
                _report_failure(session, name)
                raise
    except TestSkipped as reason:
        print("SKIP: %s: %s" % (name, reason))
        sys.exit(77)
    except TestFailure as failure:
        print("FAIL: %s: %s" % (name, failure))
        sys.exit(1)
    except Exception:
        traceback.print_exc()
        print("FAIL: %s: the test itself broke (see above)" % name)
        sys.exit(1)
    print("PASS: %s" % name)


def _report_failure(session, name):
    for app in session.apps:
        sys.stdout.write(app.describe_output())
    for compositor in session.compositors:
        sys.stdout.write("--- %s's log ---\n%s\n" % (compositor.name, compositor.log()[-4000:]))
    # ctest names a folder of the build for it; by hand it is the working folder.
    folder = os.environ.get("ZUNPAKO_E2E_OUTPUT", os.curdir)
    path = os.path.abspath(os.path.join(folder, "%s-failure.png" % name))
    try:
        session.save_png(path)
        print("screen at the failure: %s" % path)
    except Exception as error:  # the screenshot only helps; the failure is what counts
        print("no screenshot of the failure: %s" % error)

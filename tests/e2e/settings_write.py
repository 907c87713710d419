"""Closing writes the window's outer frame to the settings file.

After Exit and Yes the file holds [SYSTEM] with Top, Left, Width and Height in
that order, as the frame was; the next start puts the frame there again. A
maximised window leaves the maximised frame (the next start shows a normal
window over that area), a minimised one the frame from before. A settings
file that cannot be written shows the error box and keeps the program open,
on every try.
"""

import os
import time

import zunpako_facts as facts

from tests.support import harness
from tests.support import xclient



def expected_ini(frame):
    return "[SYSTEM]\nTop=%d\nLeft=%d\nWidth=%d\nHeight=%d\n" % (
        frame.y, frame.x, frame.width, frame.height)


def answer_yes(session):
    box = session.wait_for_window(facts.ExitCaption)
    box.activate()
    session.key("Return")


def exit_with_yes(session, window):
    window.activate()
    window.click(*harness.button_middle("Exit"))
    answer_yes(session)


def settled_frame(window, client_size=None):
    """The frame once it has stopped changing. client_size (width, height)
    is the client size just asked for: a busy window manager may not have
    taken the request yet, and a frame that has not changed then is not a
    settled one, so the frame counts only once the client has that size
    (the window manager takes the requests in order: a move asked for
    before the resize has been made by then)."""
    def steady():
        if client_size is not None:
            client = window.client_rect()
            if (client.width, client.height) != tuple(client_size):
                return None
        first = window.frame_rect()
        time.sleep(0.3)
        return first if window.frame_rect() == first else None
    return harness.wait_until(steady, 10, "the frame to settle%s"
                              % ("" if client_size is None else " around a %dx%d client" % tuple(client_size)))


def check_round_trip(session, executable):
    app = session.start_app(executable)
    window = app.main_window()
    harness.wait_until(lambda: window.frame_rect() == harness.Rect(0, 0, 500, 400), 5,
                       "the first frame at (0, 0), 500 x 400")
    left, _, top, _ = window.frame_extents()
    session.xdotool("windowmove", window.id, 300 + left, 200 + top)
    window.resize(640, 480)
    frame = settled_frame(window, client_size=(640, 480))
    harness.check(frame != harness.Rect(0, 0, 500, 400), "the window did not move")
    exit_with_yes(session, window)
    harness.check(app.wait_exit() == 0, "exit code")
    ini = app.read_ini()
    harness.check(ini == expected_ini(frame),
                  "settings after Exit:\n%r\nexpected for the frame %s:\n%r"
                  % (ini, frame, expected_ini(frame)))

    again = session.start_app(executable, ini=ini)
    window = again.main_window()
    harness.wait_until(lambda: window.frame_rect() == frame, 5,
                       "the next start's frame at %s (it is %s)" % (frame, window.frame_rect()))
    again.kill()


def check_unwritable(session, executable):
    ini = "[SYSTEM]\nTop=100\nLeft=50\nWidth=700\nHeight=500\n"
    app = session.start_app(executable, ini=ini)
    os.chmod(app.ini_path, 0o444)
    window = app.main_window()
    for attempt in (1, 2):
        exit_with_yes(session, window)
        boxes = harness.wait_until(
            lambda: [w for w in app.windows() if w.id != window.id and w.name() == harness.APP_NAME], 10,
            "the error box (attempt %d)" % attempt)
        boxes[0].activate()
        session.key("Return")
        harness.wait_until(lambda: len(app.windows()) == 1, 10, "the error box to close")
        harness.stay_true(lambda: app.running() and window.exists(), 1.0,
                          "the program ended after a failed write (attempt %d)" % attempt)
        harness.check(app.read_ini() == ini, "the read-only file changed")
    leftovers = sorted(n for n in os.listdir(app.dir) if n.endswith(".tmp") or n.startswith("."))
    harness.check(not leftovers, "temporary files left beside the settings: %s" % leftovers)

    # Once the file can be written, the same close goes through.
    os.chmod(app.ini_path, 0o644)
    frame = settled_frame(window)
    exit_with_yes(session, window)
    harness.check(app.wait_exit() == 0, "exit code once the file is writable")
    harness.check(app.read_ini() == expected_ini(frame), "settings after the writable close")


def check_maximised(session, executable):
    app = session.start_app(executable, ini="[SYSTEM]\nTop=100\nLeft=50\n")
    window = app.main_window()
    xclient.maximise(session, window)
    harness.wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in xclient.wm_state(session, window),
                       5, "the window to be maximised")
    frame = settled_frame(window)
    harness.check(frame.width > 700 and frame.height > 500, "maximised frame %s" % (frame,))
    exit_with_yes(session, window)
    harness.check(app.wait_exit() == 0, "exit code")
    harness.check(app.read_ini() == expected_ini(frame),
                  "maximised: %r, expected %r" % (app.read_ini(), expected_ini(frame)))

    again = session.start_app(executable, ini=app.read_ini())
    window = again.main_window()
    harness.wait_until(lambda: window.frame_rect() == frame, 5,
                       "a normal window over %s (it is %s)" % (frame, window.frame_rect()))
    state = xclient.wm_state(session, window)
    harness.check(not any("MAXIMIZED" in s for s in state), "the next start is maximised: %s" % state)
    again.kill()


def check_minimised(session, executable):
    app = session.start_app(executable, ini="[SYSTEM]\nTop=120\nLeft=80\nWidth=600\nHeight=450\n")
    window = app.main_window()
    frame = settled_frame(window)
    harness.check(frame == harness.Rect(80, 120, 600, 450), "frame before minimising %s" % (frame,))
    session.xdotool("windowminimize", window.id)
    harness.wait_until(lambda: not window.exists(), 5, "the window to be minimised")
    xclient.close(session, window)
    answer_yes(session)
    harness.check(app.wait_exit() == 0, "exit code")
    harness.check(app.read_ini() == expected_ini(frame),
                  "minimised: %r, expected %r" % (app.read_ini(), expected_ini(frame)))


def test(session, executable):
    check_round_trip(session, executable)
    check_unwritable(session, executable)
    check_maximised(session, executable)
    check_minimised(session, executable)


if __name__ == "__main__":
    harness.main(test)

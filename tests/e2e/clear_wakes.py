"""Clear under a resting brush.

A 100 x 100 picture is loaded; the button is held on it for 1.5 s, so the
brush grows to about 96 px, and the held press is dragged to paper
(300, 200): beyond the picture, on the paper control. There the cursor is
off the paper, the brush keeps its size and its timer rests. Clear then
makes a paper as large as the control, and the still cursor is on it,
without any pointer event to say so:

- released there and waiting 1 s, `c` makes a disc of about 96 px appear
  at (300, 200) at once: the brush shrinks from the size it kept, stamping;
- with the button still held during `c`, the brush grows there from that
  size, 64 px a second: held 1 s after `c`, the disc is about 160 px
  across.

Each disc is measured as brush.py measures one, and a disc outside the
expected range is measured again on a fresh program (brush.py says why).
"""

import os
import subprocess
import time

from tests.e2e import brush
from tests.e2e import pictures
from tests.support import harness

HOLD_ON_PICTURE = 1.5   # s of holding on the picture before the drag
HOLD_AFTER_CLEAR = 1.0  # s of holding after `c`, in the second case
BEYOND = (300, 200)     # paper position beyond the picture
ON_PICTURE = (50, 50)


def grown_and_dragged_off(session, executable, picture, release):
    """A fresh program with the picture loaded; the button held on it, then
    dragged (still held) beyond it, and released there if release says so.
    Gives the program, its window and the client position of BEYOND."""
    app = session.start_app(executable, env=pictures.private_env(session))
    window = app.main_window()
    pictures.run_file_dialog(session, window, "l", harness.OPEN_TITLE, picture)
    harness.wait_until(lambda: window.screenshot().pixel(ON_PICTURE[0], harness.PAPER_TOP + ON_PICTURE[1])
                       == (224, 224, 224), 10, "the loaded grey picture")
    window.activate()
    on_picture = window.to_screen(ON_PICTURE[0], harness.PAPER_TOP + ON_PICTURE[1])
    beyond = (BEYOND[0], harness.PAPER_TOP + BEYOND[1])
    beyond_on_screen = window.to_screen(*beyond)
    steps = ["mousemove", "--sync", on_picture[0], on_picture[1], "sleep", "0.3", "mousedown", 1,
             "sleep", "%.3f" % HOLD_ON_PICTURE, "mousemove", "--sync", beyond_on_screen[0], beyond_on_screen[1]]
    if release:
        steps += ["sleep", "0.3", "mouseup", 1]
    session.xdotool(*steps, timeout=HOLD_ON_PICTURE + 20)
    return app, window, beyond


def no_ink_beyond(window, beyond, margin):
    shot = window.screenshot()
    area = shot.crop(beyond[0] - margin, beyond[1] - margin, 2 * margin, 2 * margin)
    return area.bbox(harness.is_dark) is None


def released_then_clear(session, executable, picture):
    app, window, beyond = grown_and_dragged_off(session, executable, picture, release=True)
    time.sleep(1.0)
    harness.check(no_ink_beyond(window, beyond, 60), "ink beyond the picture before Clear")
    session.key("c")
    # At once: the first ticks after Clear stamp the kept size; nothing
    # else would ever wake the brush here.
    shown = harness.wait_or_none(lambda: not no_ink_beyond(window, beyond, 60), 2.0)
    harness.check(shown is not None, "no disc within 2 s of Clear under the resting brush")
    return app, brush.measure_disc(window, beyond, int(brush.TICKS_PER_SECOND * HOLD_ON_PICTURE))


def held_through_clear(session, executable, picture):
    app, window, beyond = grown_and_dragged_off(session, executable, picture, release=False)
    time.sleep(1.0)
    session.xdotool("key", "c", "sleep", "%.3f" % HOLD_AFTER_CLEAR, "mouseup", 1,
                    timeout=HOLD_AFTER_CLEAR + 20)
    return app, brush.measure_disc(window, beyond,
                                   int(brush.TICKS_PER_SECOND * (HOLD_ON_PICTURE + HOLD_AFTER_CLEAR)))


def test(session, executable):
    picture = os.path.join(session.dir, "small.bmp")
    subprocess.run(["convert", "-size", "100x100", "xc:rgb(224,224,224)", "BMP3:" + picture], check=True)
    brush.attempts(session, "released beyond the picture, then Clear", HOLD_ON_PICTURE,
                   lambda: released_then_clear(session, executable, picture))
    brush.attempts(session, "held beyond the picture through Clear", HOLD_ON_PICTURE + HOLD_AFTER_CLEAR,
                   lambda: held_through_clear(session, executable, picture))


if __name__ == "__main__":
    harness.main(test)

"""The brush after a rest, and where it learns the pointer.

While nothing moves and no tick could change anything, the brush's timer
sleeps; the first pointer or button event wakes it. None of this may show:

- after 10 s with the cursor resting on the paper, a 1 s press gives a disc
  64 ± 12 px across, as on a program that never rested;
- a loaded picture larger than the window, the cursor outside the window
  over the picture's part beyond it: a press that begins there leaves no
  ink, and one that begins on the paper and is held out there grows the
  brush there (a saved copy of the paper shows the disc);
- the window moved under a still cursor, then a press without moving: the
  disc is stamped where the cursor now is on the paper.

Each measured disc is taken as brush.py takes it, and a disc outside the
expected range is measured again on a fresh program (brush.py says why).
"""

import os
import subprocess
import time

from tests.e2e import brush
from tests.e2e import pictures
from tests.support import harness

REST_SECONDS = 10.0
PRESS_SECONDS = 1.0


def hold(session, seconds, button=1):
    """Holds the button where the cursor is, without moving it; one xdotool run."""
    session.xdotool("mousedown", button, "sleep", "%.3f" % seconds, "mouseup", button,
                    timeout=seconds + 20)


def press_after_rest(session, executable):
    app = session.start_app(executable)
    window = app.main_window()
    client = window.client_rect()
    centre = (client.width // 2, harness.PAPER_TOP + (client.height - harness.PAPER_TOP) // 2)
    window.mouse_move(*centre)
    time.sleep(REST_SECONDS)
    window.press_for(*centre, seconds=PRESS_SECONDS)
    return app, brush.measure_disc(window, centre, int(brush.TICKS_PER_SECOND * PRESS_SECONDS))


GREY = (224, 224, 224)


def dark_run(image, x, y):
    """The length of the dark column through (x, y)."""
    top = bottom = y
    while top > 0 and harness.is_dark(image.pixel(x, top - 1)):
        top -= 1
    while bottom < image.height - 1 and harness.is_dark(image.pixel(x, bottom + 1)):
        bottom += 1
    return bottom - top + 1 if harness.is_dark(image.pixel(x, y)) else 0


def press_outside_over_a_large_picture(session, executable, picture, work):
    """A picture larger than the window, the cursor outside the window over
    the picture's part beyond it. A press that begins there reaches no
    window of the program, so the brush does not grow; a press that begins
    on the paper and is held out there grows the brush at the cursor, on
    the part of the paper the window does not show: a saved copy shows the
    disc."""
    app = session.start_app(executable, env=pictures.private_env(session))
    window = app.main_window()
    client = window.client_rect()
    pictures.run_file_dialog(session, window, "l", harness.OPEN_TITLE, picture)
    harness.wait_until(lambda: window.screenshot().pixel(client.width - 5, client.height - 5) == GREY,
                       10, "the loaded grey picture up to the window's corner")
    on_paper = (client.width - 120, harness.PAPER_TOP + 150)
    outside = (client.width + 100, harness.PAPER_TOP + 150)
    outside_on_screen = window.to_screen(*outside)

    window.mouse_move(*on_paper)
    session.mouse_move(*outside_on_screen)
    time.sleep(1.0)
    hold(session, PRESS_SECONDS)
    harness.stay_true(lambda: window.screenshot().crop(0, harness.PAPER_TOP, client.width,
                                                       client.height - harness.PAPER_TOP).bbox(harness.is_dark) is None,
                      1.0, "no ink after a press that began outside the window")

    start = window.to_screen(*on_paper)
    session.xdotool("mousemove", "--sync", start[0], start[1], "sleep", "0.3", "mousedown", 1,
                    "mousemove", outside_on_screen[0], outside_on_screen[1],
                    "sleep", "%.3f" % PRESS_SECONDS, "mouseup", 1)
    time.sleep(1.0)
    saved = os.path.join(work, "saved-%d.bmp" % app.process.pid)
    pictures.run_file_dialog(session, window, "s", harness.SAVE_TITLE, saved)
    harness.wait_until(lambda: os.path.exists(saved) and os.path.getsize(saved) > 0, 10, "the saved picture")
    _, image = pictures.magick_read(saved)
    harness.check((image.width, image.height) == (900, 700), "the saved paper is %dx%d" % (image.width, image.height))
    return app, dark_run(image, outside[0], outside[1] - harness.PAPER_TOP)


def press_after_the_window_moved(session, executable):
    app = session.start_app(executable)
    window = app.main_window()
    frame = window.frame_rect()
    before = window.client_rect()
    # The cursor rests right of the window, then the window moves under it.
    still = (frame.x + frame.width + 150, frame.y + 200)
    session.mouse_move(*still)
    time.sleep(1.0)
    session.xdotool("windowmove", window.id, frame.x + 300, frame.y)
    harness.wait_until(lambda: window.client_rect().x >= before.x + 250, 10, "the window to move")
    time.sleep(0.5)
    client = window.client_rect()
    centre = (still[0] - client.x, still[1] - client.y)
    harness.check(harness.PAPER_TOP + 40 < centre[1] < client.height - 40 and 40 < centre[0] < client.width - 40,
                  "the still cursor is not over the moved window's paper: %s in %s" % (centre, client))
    hold(session, PRESS_SECONDS)
    return app, brush.measure_disc(window, centre, int(brush.TICKS_PER_SECOND * PRESS_SECONDS))


def test(session, executable):
    picture = os.path.join(session.dir, "large.bmp")
    subprocess.run(["convert", "-size", "900x700", "xc:rgb(224,224,224)", "BMP3:" + picture], check=True)
    brush.attempts(session, "a press after %.0f s at rest" % REST_SECONDS, PRESS_SECONDS,
                   lambda: press_after_rest(session, executable))
    brush.attempts(session, "a press held outside the window over a large picture", PRESS_SECONDS,
                   lambda: press_outside_over_a_large_picture(session, executable, picture, session.dir))
    brush.attempts(session, "a press after the window moved under the cursor", PRESS_SECONDS,
                   lambda: press_after_the_window_moved(session, executable))


if __name__ == "__main__":
    harness.main(test)

"""A print that does not fit the scheduler's spool shows an error box.

The private CUPS scheduler (cups.py) keeps its spool on a tmpfs of 128 KiB,
which needs root to mount; run otherwise, the test is skipped and says why.
A loaded picture of noise (about 350 KiB, which no compression makes
smaller) is printed: the job does not fit the spool, and P, Enter shows the
error box in the system error form with CUPS's status and its reason;
nothing is printed. Clear, then P, Enter prints the white paper, whose
document fits: the failed job left the printer usable.
"""

import os
import struct
import sys

import zunpako_facts as facts

from tests.support import cups
from tests.support import harness
from tests.e2e import pictures
from tests.e2e import print_refused

SPOOL_SIZE = 128 * 1024
NOISE_SIZE = (400, 300)


def noise_bmp(path, width, height):
    """A 24-bit BMP file of random pixels."""
    row = (width * 3 + 3) & ~3
    pixels = os.urandom(row * height)
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) + \
        struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + pixels)


def test(session, executable):
    picture = os.path.join(session.dir, "noise.bmp")
    noise_bmp(picture, *NOISE_SIZE)
    with cups.PrivateCups(spool_size=SPOOL_SIZE) as printer_cups:
        env = dict(pictures.private_env(session), CUPS_SERVER=printer_cups.socket)
        app = session.start_app(executable, env=env)
        window = app.main_window()
        pictures.run_file_dialog(session, window, "l", harness.OPEN_TITLE, picture)
        print_refused.print_with_enter(session, window)
        box = print_refused.error_box(app, window)
        shown = print_refused.box_text(session, box)
        print("a job larger than the spool: the error box says %r" % shown)
        lines = [line.strip() for line in shown.replace("\r", "\n").split("\n") if line.strip()]
        head = facts.OSError.split("%d")[0]
        harness.check(len(lines) >= 2 and lines[0].startswith(head) and lines[0] != head + "0.",
                      "the error box says %r, not the system error form with CUPS's status" % shown)
        box.activate()
        session.key("Return")
        box.wait_closed(10)
        harness.check(printer_cups.finished_jobs() == [], "a job was printed")

        window.activate()
        session.key("c")
        print_refused.check_prints(session, app, window, printer_cups, "the white paper after the failed job")
        app.kill()


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("SKIP: a spool on a small tmpfs needs root to mount")
        sys.exit(77)
    harness.main(test)

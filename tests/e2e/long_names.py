"""Saving under a name near NAME_MAX: a new file is made, and an old one is
either replaced whole or kept as it was.

A new picture saved through the Save dialog under a name of 250 bytes (the
longest most file systems take is 255) is written: a BMP file of the
paper's size, alone in its folder. Saved over that file again while the
disk is full (a file size limit, so a write fails as on a full disk), the
error box shows the write error and the old file is left byte for byte as
it was, with nothing beside it: the save never falls back to emptying the
old file first.
"""

import os

from tests.support import harness
from tests.e2e import pictures
from tests.e2e import print_refused

NAME_LENGTH = 250


def paint_dot(window, where):
    window.press_for(where, harness.PAPER_TOP + 100, seconds=0.4)


def test(session, executable):
    folder = os.path.join(session.dir, "long")
    os.makedirs(folder)
    name = "n" * (NAME_LENGTH - len(".bmp")) + ".bmp"
    target = os.path.join(folder, name)

    app = session.start_app(executable, env=pictures.private_env(session))
    window = app.main_window()
    client = window.client_rect()
    paper_size = (client.width, client.height - harness.PAPER_TOP)
    paint_dot(window, 150)
    pictures.settled_paper(window, *paper_size, what="the dot to settle")
    pictures.run_file_dialog(session, window, "s", harness.SAVE_TITLE, target)
    harness.stay_true(lambda: not print_refused.boxes(app, window), 1.0, "a box after saving under a long name")
    harness.check(os.listdir(folder) == [name], "the folder holds %s" % sorted(os.listdir(folder)))
    with open(target, "rb") as f:
        saved = f.read()
    header = pictures.bmp_header(saved)
    harness.check((header["width"], abs(header["height"])) == paper_size,
                  "the saved picture is %dx%d, the paper %dx%d"
                  % (header["width"], abs(header["height"]), *paper_size))
    print("a new file under a %d-byte name: %d bytes saved" % (len(name), len(saved)))
    app.kill()

    full = session.start_app(executable, env=pictures.private_env(session), preexec_fn=pictures.limit_file_size)
    window = full.main_window()
    paint_dot(window, 300)
    pictures.settled_paper(window, *paper_size, what="the second dot to settle")
    pictures.run_file_dialog(session, window, "s", harness.SAVE_TITLE, target)
    box = print_refused.error_box(full, window)
    shown = pictures.box_text(session, box)
    print("saving over it on a full disk: the error box says %r" % shown)
    harness.check(shown == pictures.WRITE_ERROR, "the error box says %r, not %r" % (shown, pictures.WRITE_ERROR))
    box.activate()
    session.key("Return")
    box.wait_closed(10)
    with open(target, "rb") as f:
        harness.check(f.read() == saved, "the old file changed after a failed save")
    harness.check(os.listdir(folder) == [name],
                  "files beside the old one after a failed save: %s" % sorted(os.listdir(folder)))


if __name__ == "__main__":
    harness.main(test)

"""A name typed without an extension takes the chosen file-type entry's.

Through the real dialogs, the entry chosen in their file-type list: Save
with the JPG entry and the name "noext" writes JPEG data into noext.jpg;
with the BMP entry "plain" gives a BMP in plain.bmp; no other file appears.
Load with the BMP entry and the name "lower" reads lower.bmp although
lower.jpg lies beside it, and with the JPG entry the same name reads
lower.jpg.
"""

import os
import shutil
import subprocess

import zunpako_facts as facts

from tests.support import harness
from tests.e2e import pictures

FIXTURE = "bmpsuite/good/rgb24.bmp"
JPEG_SIZE = (64, 48)
JPEG_COLOUR = (32, 64, 192)


def save_typed(session, window, work, typed, jpeg, expected, signature):
    """Saves under a typed name with an entry chosen; checks that exactly
    the file `expected` was added, beginning with `signature`."""
    before = sorted(os.listdir(work))
    pictures.run_file_dialog(session, window, "s", harness.SAVE_TITLE, os.path.join(work, typed),
                             jpeg=jpeg)
    entry = "JPG" if jpeg else "BMP"

    # The program writes a hidden temporary file and renames it: a new
    # visible name is a complete file.
    def added():
        return [name for name in os.listdir(work) if name not in before and not name.startswith(".")]
    harness.wait_until(added, 10, "a file from saving %r with the %s entry" % (typed, entry))
    files = sorted(os.listdir(work))
    harness.check(files == sorted(before + [expected]),
                  "saving %r with the %s entry left %s, expected %s beside %s"
                  % (typed, entry, files, expected, before))
    with open(os.path.join(work, expected), "rb") as f:
        head = f.read(len(signature))
    harness.check(head == signature, "the %s entry wrote %s beginning %r, not %r"
                  % (entry, expected, head, signature))
    print("Save, %s entry, typed %r: %s" % (entry, typed, expected))


def load_typed(session, window, work, typed, jpeg, shows, what):
    """Loads a typed name with an entry chosen; waits until the paper's
    corner shows what `shows` (a predicate on a screenshot) expects."""
    pictures.run_file_dialog(session, window, "l", harness.OPEN_TITLE, os.path.join(work, typed),
                             jpeg=jpeg)
    entry = "JPG" if jpeg else "BMP"
    harness.wait_until(lambda: shows(window.screenshot()), 10,
                       "%s on the paper after loading %r with the %s entry" % (what, typed, entry))
    print("Load, %s entry, typed %r: %s" % (entry, typed, what))


def test(session, executable):
    work = os.path.join(session.dir, "typed")
    os.makedirs(work)
    app = session.start_app(executable, env=pictures.private_env(session))
    window = app.main_window()

    save_typed(session, window, work, "noext", True, "noext.jpg", b"\xff\xd8\xff")
    save_typed(session, window, work, "plain", False, "plain.bmp", b"BM")

    # One name, two files: the BMP of the conformance suite, and a JPEG of
    # one colour and another size.
    loads = os.path.join(work, "loads")
    os.makedirs(loads)
    fixture = os.path.join(os.environ["ZUNPAKO_FIXTURES_DIR"], FIXTURE)
    shutil.copyfile(fixture, os.path.join(loads, "lower.bmp"))
    subprocess.run(["convert", "-size", "%dx%d" % JPEG_SIZE, "xc:rgb%s" % (JPEG_COLOUR,),
                    "-quality", "95", os.path.join(loads, "lower.jpg")], check=True)
    _, bmp = pictures.magick_read(fixture)

    def shows_bmp(shot):
        return shot.crop(0, harness.PAPER_TOP, bmp.width, bmp.height).data == bmp.data

    def shows_jpeg(shot):
        width, height = JPEG_SIZE
        inside = [shot.pixel(x, harness.PAPER_TOP + y)
                  for x in (1, width // 2, width - 2) for y in (1, height // 2, height - 2)]
        return all(max(abs(a - b) for a, b in zip(c, JPEG_COLOUR)) <= 8 for c in inside)

    load_typed(session, window, loads, "lower", False, shows_bmp, FIXTURE)
    load_typed(session, window, loads, "lower", True, shows_jpeg, "the one-colour JPEG")
    harness.check(not [w for w in app.windows() if w.id != window.id],
                  "a box or dialog is still up after the loads")
    harness.check(sorted(os.listdir(loads)) == ["lower.bmp", "lower.jpg"],
                  "files after the loads: %s" % sorted(os.listdir(loads)))

    window.activate()
    session.key("e")
    session.wait_for_window(facts.ExitCaption, 10)
    session.key("Return")
    harness.check(app.wait_exit(10) == 0, "the program's exit code")


if __name__ == "__main__":
    harness.main(test)

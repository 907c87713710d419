"""Save and Load through the file dialogs, as a user does them.

One program paints a stroke and saves it with "s" as BMP: the file has the
layout of a fresh 32-bit paper, ImageMagick reads it, and its pixels are the
paper's as the screen shows them. Saved again with the JPEG entry chosen
while the name still ends in .bmp, the file holds JPEG data. "l" loads a BMP
of the conformance suite, shown unscaled at the paper's top-left corner as
ImageMagick reads it; a file of random bytes loaded as BMP brings up the
error box with the invalid-bitmap text and leaves the paper as it was.

A second program runs with a small file size limit, so a write fails as on
a full disk: saving over an existing file shows the write error, the old
file keeps its bytes and no temporary file is left beside it.

The text of an error box is read by selecting it with the mouse and asking
the X server for the PRIMARY selection.
"""

import os
import random
import resource
import signal
import struct
import subprocess
import time

import zunpako_facts as facts

from tests.support import harness
from tests.support import xclient

FIXTURE = "bmpsuite/good/rgb24.bmp"
# The error box shows the message and a full stop.
WRITE_ERROR = facts.WriteError + "."
INVALID_BITMAP = facts.InvalidGraphic + "."
FILE_SIZE_LIMIT = 64 * 1024  # far below a paper's BMP, far above what start-up writes


def bmp_header(data):
    """The fields of the file and info headers that a fresh paper fixes."""
    fields = struct.unpack_from("<2sIHHIIiiHHIIiiII", data, 0)
    names = ("signature", "file_size", "reserved1", "reserved2", "offset", "header_size",
             "width", "height", "planes", "bits", "compression", "image_size",
             "x_ppm", "y_ppm", "colours_used", "important")
    return dict(zip(names, fields))


def bmp_pixels(data, header):
    """A 32-bit uncompressed BMP's pixels as an Image, rows bottom-up in the file."""
    width, height = header["width"], header["height"]
    row_size = width * 4
    rows = []
    for y in range(height):
        start = header["offset"] + (height - 1 - y) * row_size
        row = data[start:start + row_size]
        rows.append(b"".join(bytes((row[i + 2], row[i + 1], row[i])) for i in range(0, row_size, 4)))
    return harness.Image(width, height, b"".join(rows))


def magick_read(path):
    """The picture as ImageMagick reads it, and what identify says of it."""
    described = subprocess.run(["identify", path], capture_output=True, text=True)
    harness.check(described.returncode == 0,
                  "ImageMagick cannot identify %s: %s" % (path, described.stderr.strip()))
    converted = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True)
    harness.check(converted.returncode == 0,
                  "ImageMagick cannot read %s: %s" % (path, converted.stderr.decode(errors="replace")))
    return described.stdout.split(), harness.Image.from_ppm(converted.stdout)


def check_same(found, expected, what):
    """Fails at the first pixel where two images of one size differ."""
    for (x, y, a), (_, _, b) in zip(found.pixels(), expected.pixels()):
        if a != b:
            raise harness.TestFailure("%s: %s at (%d, %d) where the screen shows %s" % (what, a, x, y, b))


def check_close(found, screen, area, what, tolerance=48):
    """A lossy copy of the screen: inside area, every pixel whose 5x5
    neighbourhood on the screen is of one colour is near that colour.
    Returns how many pixels of each colour were compared."""
    compared = {}
    for y in range(max(2, area.y), min(screen.height - 2, area.y + area.height)):
        for x in range(max(2, area.x), min(screen.width - 2, area.x + area.width)):
            colour = screen.pixel(x, y)
            if any(screen.pixel(x + dx, y + dy) != colour for dx in (-2, 0, 2) for dy in (-2, 0, 2)):
                continue
            compared[colour] = compared.get(colour, 0) + 1
            got = found.pixel(x, y)
            if max(abs(a - b) for a, b in zip(got, colour)) > tolerance:
                raise harness.TestFailure("%s: %s at (%d, %d) where the screen shows %s"
                                          % (what, got, x, y, colour))
    return compared


def paper_shot(window, width, height):
    return window.screenshot().crop(0, harness.PAPER_TOP, width, height)


def settled_paper(window, width, height, what):
    """The paper once two screenshots a little apart agree (the brush shrinks
    on for a moment after a release)."""
    previous = [None]

    def settled():
        now = paper_shot(window, width, height)
        same = previous[0] is not None and now.data == previous[0].data
        previous[0] = now
        if not same:
            time.sleep(0.25)
        return now if same else None
    return harness.wait_until(settled, 15, what)


def run_file_dialog(session, window, key, title, path, jpeg=False):
    """Opens a file dialog with its command key, chooses the file-type entry
    (first for BMP, last for JPEG) with the keyboard, types the path into
    the file name field and confirms with Enter."""
    window.activate()
    session.key(key)
    dialog = session.wait_for_window(title, 15)
    dialog.activate()
    # The file name field has the focus; Tab reaches the file-type list.
    # The entry is chosen first: choosing it rewrites the name's extension.
    session.key("Tab", "End" if jpeg else "Home", "shift+Tab", "ctrl+a")
    session.type(path)
    session.key("Return")
    dialog.wait_closed(15)


def error_box(app, window):
    return harness.wait_until(
        lambda: [w for w in app.windows() if w.id != window.id and w.name() == harness.APP_NAME], 15,
        "the error box")[0]


def box_text(session, box):
    """The message of an error box: its dark text right of the red icon and
    above the button row, selected by a drag across it and read back."""
    text = harness.wait_until(lambda: harness.error_text_area(box), 5, "the error icon and text beside it")
    middle = text.y + text.height // 2
    left = box.to_screen(text.x + 1, middle)
    right = box.to_screen(text.x + text.width + 4, middle)
    session.drag(left[0], left[1], right[0], right[1])
    return harness.wait_until(lambda: xclient.primary_selection(session.display), 5,
                              "the box's selected text")


def close_error_box(session, app, window, expected, what):
    box = error_box(app, window)
    shown = box_text(session, box)
    print("%s: the error box says %r" % (what, shown))
    harness.check(shown == expected, "%s: the error box says %r, not %r" % (what, shown, expected))
    box.activate()
    session.key("Return")
    box.wait_closed(10)
    harness.stay_true(lambda: app.running() and window.exists(), 0.5,
                      "%s: the program ended after the error box" % what)


def private_env(session):
    """The file dialog keeps its history in the user's settings: keep it in the session."""
    home = os.path.join(session.dir, "home")
    os.makedirs(home, exist_ok=True)
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(session.dir, "config")}


def save_load_and_refuse(session, executable, work):
    app = session.start_app(executable, env=private_env(session))
    window = app.main_window()
    client = window.client_rect()
    paper_size = (client.width, client.height - harness.PAPER_TOP)

    # A slanting stroke, which rows read in the wrong order would not match;
    # the screen settles once the brush has shrunk away.
    start = window.to_screen(80, harness.PAPER_TOP + 90)
    session.drag(start[0], start[1], start[0] + 220, start[1] + 60, steps=20)
    painted = settled_paper(window, *paper_size, what="the stroke to settle")
    ink = painted.bbox(harness.is_dark)
    harness.check(ink is not None and ink.width > 150, "no stroke on the paper: ink at %s" % (ink,))

    # Saved as BMP: a fresh 32-bit paper's layout, the screen's pixels, rows bottom-up.
    bmp_path = os.path.join(work, "stroke.bmp")
    run_file_dialog(session, window, "s", harness.SAVE_TITLE, bmp_path)
    harness.wait_until(lambda: os.path.exists(bmp_path), 10, "the file %s" % bmp_path)
    with open(bmp_path, "rb") as f:
        data = f.read()
    header = bmp_header(data)
    width, height = paper_size
    expected = {"signature": b"BM", "file_size": 54 + width * height * 4, "reserved1": 0,
                "reserved2": 0, "offset": 54, "header_size": 40, "width": width, "height": height,
                "planes": 1, "bits": 32, "compression": 0, "image_size": width * height * 4,
                "colours_used": 0}
    wrong = {k: (header[k], v) for k, v in expected.items() if header[k] != v}
    harness.check(not wrong, "BMP header fields (found, expected) for a %dx%d paper: %s"
                  % (width, height, wrong))
    harness.check(len(data) == header["file_size"],
                  "the file has %d bytes, its header says %d" % (len(data), header["file_size"]))
    check_same(bmp_pixels(data, header), painted, "the BMP's pixels, rows bottom-up, have")
    described, read = magick_read(bmp_path)
    harness.check(described[1] in ("BMP", "BMP3") and (read.width, read.height) == paper_size,
                  "ImageMagick reads the saved file as %s" % " ".join(described[1:3]))
    check_same(read, painted, "ImageMagick reads the saved BMP as")

    # The JPEG entry with a name still ending in .bmp: JPEG bytes under that name.
    jpeg_path = os.path.join(work, "entry-decides.bmp")
    run_file_dialog(session, window, "s", harness.SAVE_TITLE, jpeg_path, jpeg=True)
    harness.wait_until(lambda: os.path.exists(jpeg_path), 10, "the file %s" % jpeg_path)
    with open(jpeg_path, "rb") as f:
        head = f.read(3)
    harness.check(head == b"\xff\xd8\xff", "the JPEG entry wrote a file beginning %r, not a JPEG" % head)
    described, read = magick_read(jpeg_path)
    harness.check(described[1] == "JPEG" and (read.width, read.height) == paper_size,
                  "ImageMagick reads the JPEG entry's file as %s" % " ".join(described[1:3]))
    around = harness.Rect(ink.x - 8, ink.y - 8, ink.width + 16, ink.height + 16)
    compared = check_close(read, painted, around, "ImageMagick reads the JPEG entry's file as")
    print("JPEG entry: %s pixels of one colour around them compared" % compared)
    harness.check(compared.get(harness.BLACK, 0) > 100 and compared.get(harness.WHITE, 0) > 100,
                  "too few pixels inside and outside the stroke to compare: %s" % compared)
    harness.check(sorted(os.listdir(work)) == ["entry-decides.bmp", "stroke.bmp"],
                  "files after two saves: %s" % sorted(os.listdir(work)))

    # A BMP of the conformance suite, unscaled at the paper's top-left corner.
    fixture = os.path.join(os.environ["ZUNPAKO_FIXTURES_DIR"], FIXTURE)
    _, picture = magick_read(fixture)
    run_file_dialog(session, window, "l", harness.OPEN_TITLE, fixture)

    corner = lambda: window.screenshot().crop(0, harness.PAPER_TOP, picture.width, picture.height)
    try:
        harness.wait_until(lambda: corner().data == picture.data, 10,
                           "the loaded picture at the paper's corner")
    except harness.TestFailure:
        check_same(picture, corner(), "ImageMagick reads %s as" % FIXTURE)
        raise
    loaded = settled_paper(window, *paper_size, what="the loaded paper to settle")

    # Random bytes named .bmp, loaded as BMP: the invalid-bitmap box, the paper kept.
    junk = os.path.join(work, "x.bmp")
    noise = random.Random(20240501)
    with open(junk, "wb") as f:
        f.write(b"\x00\x01" + bytes(noise.randrange(256) for _ in range(4094)))
    run_file_dialog(session, window, "l", harness.OPEN_TITLE, junk)
    close_error_box(session, app, window, INVALID_BITMAP, "loading random bytes as BMP")
    harness.check(paper_shot(window, *paper_size).data == loaded.data,
                  "the paper changed after a file was refused")

    window.activate()
    session.key("e")
    session.wait_for_window(facts.ExitCaption, 10)
    session.key("Return")
    harness.check(app.wait_exit(10) == 0, "the first program's exit code")
    return bmp_path


def limit_file_size():
    """In the child: a write past the limit fails with EFBIG instead of killing."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE_LIMIT, FILE_SIZE_LIMIT))
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)


def save_on_full_disk(session, executable, work, earlier):
    folder = os.path.join(work, "full")
    os.mkdir(folder)
    target = os.path.join(folder, "old.bmp")
    with open(earlier, "rb") as f:
        old = f.read()
    with open(target, "wb") as f:
        f.write(old)
    harness.check(len(old) > FILE_SIZE_LIMIT, "the earlier file is too small to overflow the limit")

    app = session.start_app(executable, env=private_env(session), preexec_fn=limit_file_size)
    window = app.main_window()
    client = window.client_rect()
    paper_size = (client.width, client.height - harness.PAPER_TOP)
    window.press_for(200, harness.PAPER_TOP + 150, seconds=0.4)
    before = settled_paper(window, *paper_size, what="the dot to settle")
    harness.check(before.bbox(harness.is_dark) is not None, "no dot on the paper")

    run_file_dialog(session, window, "s", harness.SAVE_TITLE, target)
    close_error_box(session, app, window, WRITE_ERROR, "saving past the file size limit")
    with open(target, "rb") as f:
        harness.check(f.read() == old, "the old file changed after a failed save")
    harness.check(os.listdir(folder) == ["old.bmp"],
                  "files beside the old one after a failed save: %s" % sorted(os.listdir(folder)))
    harness.check(paper_shot(window, *paper_size).data == before.data,
                  "the paper changed after a failed save")


def test(session, executable):
    work = os.path.join(session.dir, "pictures")
    os.makedirs(work)
    earlier = save_load_and_refuse(session, executable, work)
    save_on_full_disk(session, executable, work, earlier)


if __name__ == "__main__":
    harness.main(test)

"""A fresh paper has the display's depth.

On a 16-bit screen (Xvfb -screen 0 ...x16) the paper the program makes is a
16-bit one: saved through the Save dialog it is a BMP of 16 bits per pixel,
5-5-5 without bit fields (compression 0), and the brush paints on it: where
the button was held the file's pixels are black ink, elsewhere white. The
screen shows the stroke too.

The usual 24-bit screen keeps 32 bits in a pixel, and there a fresh paper
is still saved with 32 bits per pixel.
"""

import os
import struct

from tests.support import harness
from tests.e2e import pictures

SPOT = (150, 120)       # paper coordinates of the dot
FAR = (400, 300)        # paper coordinates well away from it


def pixel_555(data, header, x, y):
    """The colour of a 16-bit 5-5-5 BMP's pixel, channels scaled to 0..255."""
    width, height = header["width"], header["height"]
    row_size = (width * 16 + 31) // 32 * 4
    at = header["offset"] + (height - 1 - y) * row_size + 2 * x
    value, = struct.unpack_from("<H", data, at)
    return tuple(((value >> shift) & 31) * 255 // 31 for shift in (10, 5, 0))


def paint_and_save(session, executable, path):
    """Starts the program, holds the brush on SPOT and saves the paper as
    BMP. Returns the file's bytes, its header and the paper's size."""
    app = session.start_app(executable, env=pictures.private_env(session))
    window = app.main_window()
    client = window.client_rect()
    paper_size = (client.width, client.height - harness.PAPER_TOP)
    window.press_for(SPOT[0], harness.PAPER_TOP + SPOT[1], seconds=0.4)
    painted = pictures.settled_paper(window, *paper_size, what="the dot to settle")
    harness.check(harness.is_dark(painted.pixel(*SPOT)),
                  "the screen shows %s where the brush was held" % (painted.pixel(*SPOT),))
    pictures.run_file_dialog(session, window, "s", harness.SAVE_TITLE, path)
    harness.wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 54, 10,
                       "the file %s" % path)
    with open(path, "rb") as f:
        data = f.read()
    return data, pictures.bmp_header(data), paper_size


def check_header(header, data, paper_size, bits, what):
    width, height = paper_size
    row_size = (width * bits + 31) // 32 * 4
    expected = {"signature": b"BM", "offset": 54, "header_size": 40, "width": width,
                "height": height, "planes": 1, "bits": bits, "compression": 0,
                "image_size": row_size * height, "file_size": 54 + row_size * height,
                "colours_used": 0}
    wrong = {k: (header[k], v) for k, v in expected.items() if header[k] != v}
    harness.check(not wrong, "%s: BMP header fields (found, expected): %s" % (what, wrong))
    harness.check(len(data) == header["file_size"],
                  "%s: the file has %d bytes, its header says %d" % (what, len(data), header["file_size"]))


def test(session, executable):
    work = os.path.join(session.dir, "saved")
    os.makedirs(work)

    data, header, paper_size = paint_and_save(session, executable, os.path.join(work, "sixteen.bmp"))
    print("16-bit screen: %dx%d paper saved with %d bits per pixel, compression %d"
          % (paper_size[0], paper_size[1], header["bits"], header["compression"]))
    check_header(header, data, paper_size, 16, "16-bit screen")
    harness.check(pixel_555(data, header, *SPOT) == harness.BLACK,
                  "the saved pixel where the brush was held is %s, not black ink"
                  % (pixel_555(data, header, *SPOT),))
    harness.check(pixel_555(data, header, *FAR) == harness.WHITE,
                  "the saved pixel far from the dot is %s, not white" % (pixel_555(data, header, *FAR),))

    with harness.Session(depth=24) as usual:
        data, header, paper_size = paint_and_save(usual, executable, os.path.join(work, "usual.bmp"))
        print("24-bit screen: %dx%d paper saved with %d bits per pixel"
              % (paper_size[0], paper_size[1], header["bits"]))
        check_header(header, data, paper_size, 32, "24-bit screen")
        ink = pictures.bmp_pixels(data, header)
        harness.check(ink.pixel(*SPOT) == harness.BLACK and ink.pixel(*FAR) == harness.WHITE,
                      "24-bit screen: saved pixels %s at the dot, %s away from it"
                      % (ink.pixel(*SPOT), ink.pixel(*FAR)))


if __name__ == "__main__":
    harness.main(test, depth=16)

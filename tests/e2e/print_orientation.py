"""Print starts from the queue's own default orientation.

A 100 x 50 picture is loaded and printed on the private CUPS queue (A4, the
Generic PDF Printer) with the print dialog confirmed by Enter, as it opens:

- on a queue whose default orientation is landscape
  (orientation-requested-default=4), the picture fills the landscape
  printable area upright: columns 770 / 100 = 7.7 pt wide, rows
  559 / 50 = 11.2 pt high;
- on a queue whose default is portrait, it fills the portrait printable
  area upright, as always: columns 5.6 pt, rows 15.4 pt.

The picture is white with a black block over its top-left 20 x 5 pixels and
one over its bottom-right 10 x 10. The job's sheet is rendered at 144 dpi as
the PDF shows it; a landscape page is seen on the sheet turned a quarter
clockwise, the way one reads a landscape page that CUPS turned onto a
portrait sheet. The ink's extent is the printed picture, the block at its
top-left corner gives a column's width and a row's height, and a picture
printed on its side or upside down puts the other block there.
"""

import os
import subprocess
import tempfile

from tests.e2e import pictures
from tests.support import cups
from tests.support import harness

RASTER_DPI = 144
POINT = RASTER_DPI / 72.0
# A4 and its printable area in points, from the queue's PPD (*ImageableArea
# A4: "18 36 577 806"): 559 x 770 pt.
SHEET = (595, 842)
PRINTABLE = (559, 770)
PICTURE = (100, 50)
CORNER_BLOCK = (20, 5)      # the top-left block, columns x rows
TOLERANCE_PT = 1.5


def make_picture(path):
    w, h = PICTURE
    subprocess.run(["convert", "-size", "%dx%d" % PICTURE, "xc:white", "-fill", "black",
                    "-draw", "rectangle 0,0 %d,%d" % (CORNER_BLOCK[0] - 1, CORNER_BLOCK[1] - 1),
                    "-draw", "rectangle %d,%d %d,%d" % (w - 10, h - 10, w - 1, h - 1),
                    "-type", "TrueColor", "BMP3:" + path], check=True)


def render(pdf, scratch):
    base = os.path.join(scratch, "page")
    subprocess.run(["pdftoppm", "-r", str(RASTER_DPI), "-singlefile", pdf, base], check=True)
    with open(base + ".ppm", "rb") as f:
        return harness.Image.from_ppm(f.read())


def turned_clockwise(image):
    """The image turned a quarter clockwise: its left edge becomes the top."""
    w, h, d = image.width, image.height, image.data
    rows = []
    for y in range(w):
        rows.append(b"".join(d[((h - 1 - x) * w + y) * 3:((h - 1 - x) * w + y) * 3 + 3] for x in range(h)))
    return harness.Image(h, w, b"".join(rows))


def dark_run(page, x, y, dx, dy):
    n = 0
    while 0 <= x < page.width and 0 <= y < page.height and harness.is_dark(page.pixel(x, y)):
        n += 1
        x += dx
        y += dy
    return n


def measure(page):
    """The sheet (w, h), the printed picture's box and a column's width and a
    row's height, in points."""
    ink = page.bbox(harness.is_dark)
    harness.check(ink is not None, "no ink on the page")
    across = dark_run(page, ink.x, ink.y + 2, 1, 0)
    down = dark_run(page, ink.x + 2, ink.y, 0, 1)
    far_corner = harness.is_dark(page.pixel(ink.x + ink.width - 3, ink.y + ink.height - 3))
    harness.check(far_corner, "the printed picture's bottom-right corner is not inked: not upright")
    return ((page.width / POINT, page.height / POINT),
            tuple(v / POINT for v in (ink.x, ink.y, ink.width, ink.height)),
            across / POINT / CORNER_BLOCK[0], down / POINT / CORNER_BLOCK[1])


def print_on_queue(session, executable, printer_cups, orientation, picture, scratch, jobs):
    """Prints the picture on the queue with that default orientation (3
    portrait, 4 landscape); the page as it is read (see measure)."""
    printer_cups.tool("lpadmin", "-p", cups.QUEUE, "-o", "orientation-requested-default=%d" % orientation)
    env = dict(pictures.private_env(session), CUPS_SERVER=printer_cups.socket)
    app = session.start_app(executable, env=env)
    window = app.main_window()
    pictures.run_file_dialog(session, window, "l", harness.OPEN_TITLE, picture)
    harness.wait_until(lambda: window.screenshot().pixel(PICTURE[0] - 2, harness.PAPER_TOP + PICTURE[1] - 2)
                       == harness.BLACK, 10, "the loaded picture")
    window.activate()
    session.key("p")
    session.wait_for_window(harness.PRINT_TITLE, 20)
    session.key("Return")
    session.wait_no_window(harness.PRINT_TITLE, 20)
    pdf = printer_cups.wait_for_job(jobs)
    harness.check(cups.pdf_pages(pdf) == 1, "the document has %d pages" % cups.pdf_pages(pdf))
    page = render(pdf, scratch)
    if orientation == 4 and page.width < page.height:
        page = turned_clockwise(page)
    app.kill()
    session.wait_no_window(harness.APP_NAME)
    return measure(page)


def check_print(what, measured, sheet, printable):
    (sheet_w, sheet_h), box, column, row = measured
    print("%s: sheet %.1f x %.1f pt, picture at %.1f,%.1f, %.1f x %.1f pt; columns %.2f pt, rows %.2f pt"
          % (what, sheet_w, sheet_h, box[0], box[1], box[2], box[3], column, row))
    harness.check(abs(sheet_w - sheet[0]) <= 1 and abs(sheet_h - sheet[1]) <= 1,
                  "%s: the sheet is %.1f x %.1f pt, expected %d x %d" % (what, sheet_w, sheet_h, *sheet))
    harness.check(abs(box[2] - printable[0]) <= TOLERANCE_PT and abs(box[3] - printable[1]) <= TOLERANCE_PT,
                  "%s: the picture covers %.1f x %.1f pt, the printable area is %d x %d"
                  % (what, box[2], box[3], *printable))
    margins = ((sheet[0] - printable[0]) / 2.0, (sheet[1] - printable[1]) / 2.0)
    harness.check(abs(box[0] - margins[0]) <= TOLERANCE_PT and abs(box[1] - margins[1]) <= TOLERANCE_PT,
                  "%s: the picture starts at %.1f,%.1f pt, the printable area at %.1f,%.1f"
                  % (what, box[0], box[1], *margins))
    want_column = printable[0] / PICTURE[0]
    want_row = printable[1] / PICTURE[1]
    harness.check(abs(column - want_column) <= 0.15 and abs(row - want_row) <= 0.15,
                  "%s: columns %.2f pt wide and rows %.2f pt high, expected %.2f and %.2f (upright)"
                  % (what, column, row, want_column, want_row))


def test(session, executable):
    with cups.PrivateCups() as printer_cups, tempfile.TemporaryDirectory() as scratch:
        picture = os.path.join(scratch, "picture.bmp")
        make_picture(picture)
        landscape = print_on_queue(session, executable, printer_cups, 4, picture, scratch, 1)
        portrait = print_on_queue(session, executable, printer_cups, 3, picture, scratch, 2)
        check_print("landscape default", landscape, (SHEET[1], SHEET[0]), (PRINTABLE[1], PRINTABLE[0]))
        check_print("portrait default", portrait, SHEET, PRINTABLE)


if __name__ == "__main__":
    harness.main(test)

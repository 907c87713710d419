"""Print puts the paper, and nothing else, on one page of the chosen printer.

The program talks to a private CUPS scheduler (cups.py). With no printer
there, P shows an error box and no print dialog, and nothing is printed. Once
a PDF queue exists, P opens the print dialog, Enter confirms it, and the queue
receives one document of one page with an empty name: the paper's picture at
the paper's own size, stored without loss and not to be interpolated, stretched
over the printable area of the A4 sheet, so ink painted into the paper's
top-left and bottom-right corners reaches the printable area's corners.
"""

import os
import subprocess
import tempfile

from tests.support import cups
from tests.support import harness

RASTER_DPI = 36
# The A4 sheet and its printable area in points, from the queue's PPD
# (*ImageableArea A4: "18 36 577 806", origin at the bottom left).
SHEET_HEIGHT = 842
IMAGEABLE = (18, 36, 577, 806)


def printable_box():
    left, bottom, right, top = IMAGEABLE
    scale = RASTER_DPI / 72.0
    return harness.Rect(left * scale, (SHEET_HEIGHT - top) * scale,
                        (right - left) * scale, (top - bottom) * scale)


def run(*args):
    return subprocess.run(list(args), check=True, capture_output=True, text=True).stdout


def error_box_shown(session):
    return len(session.windows(harness.APP_NAME)) >= 2


def check_no_printer(session, printer_cups):
    session.key("p")
    harness.wait_until(lambda: error_box_shown(session), 10, "an error box")
    harness.check(not session.windows(harness.PRINT_TITLE), "the print dialog opened without a printer")
    session.key("Return")
    harness.wait_until(lambda: not error_box_shown(session), 10, "the error box to close")
    harness.check(printer_cups.jobs("all") == [], "a job reached the scheduler")
    harness.check(not os.path.exists(printer_cups.job_file), "something was printed")


def paint_corners(window, client):
    """Ink into the paper's top-left and bottom-right corners; the discs are
    cut by the paper's edges."""
    corners = ((1, harness.PAPER_TOP + 1), (client.width - 2, client.height - 2))
    for corner in corners:
        window.press_for(*corner, seconds=0.5)
    harness.wait_until(lambda: all(harness.is_dark(window.screenshot().pixel(*c)) for c in corners),
                       10, "ink in both corners")


def check_page(pdf, paper_size, scratch):
    harness.check(cups.pdf_pages(pdf) == 1, "the document has %d pages" % cups.pdf_pages(pdf))

    images = run("pdfimages", "-list", pdf).splitlines()[2:]
    harness.check(len(images) == 1, "the page carries %d pictures, not one:\n%s" % (len(images), images))
    columns = images[0].split()
    harness.check((int(columns[3]), int(columns[4])) == paper_size,
                  "the picture is %sx%s, the paper %dx%d" % (columns[3], columns[4], *paper_size))
    harness.check(columns[8] == "image", "the picture is stored as %s, not losslessly" % columns[8])
    harness.check(columns[9] == "no", "the picture is marked for interpolation")

    base = os.path.join(scratch, "page")
    run("pdftoppm", "-r", str(RASTER_DPI), "-singlefile", pdf, base)
    with open(base + ".ppm", "rb") as f:
        page = harness.Image.from_ppm(f.read())
    ink = page.bbox(harness.is_dark)
    harness.check(ink is not None, "no ink on the page")
    box = printable_box()
    print("printable area %.1f,%.1f %.1fx%.1f at %d dpi; ink from %d,%d to %d,%d"
          % (box.x, box.y, box.width, box.height, RASTER_DPI,
             ink.x, ink.y, ink.x + ink.width, ink.y + ink.height))
    for name, got, want in (("left", ink.x, box.x), ("top", ink.y, box.y),
                            ("right", ink.x + ink.width, box.x + box.width),
                            ("bottom", ink.y + ink.height, box.y + box.height)):
        harness.check(abs(got - want) <= 1.5,
                      "the ink's %s edge is at %d, the printable area's at %.1f" % (name, got, want))
    # Only the two corners are inked: the middle of the page stays white.
    middle = page.crop(int(box.x + box.width / 4), int(box.y + box.height / 4),
                       int(box.width / 2), int(box.height / 2))
    harness.check(middle.bbox(harness.is_dark) is None, "ink in the middle of the page")


def test(session, executable):
    with cups.PrivateCups(with_queue=False) as printer_cups, \
            tempfile.TemporaryDirectory() as scratch:
        app = session.start_app(executable, env={"CUPS_SERVER": printer_cups.socket})
        window = app.main_window()
        client = window.client_rect()
        window.activate()
        check_no_printer(session, printer_cups)

        printer_cups.add_queue()
        paint_corners(window, client)
        window.activate()
        session.key("p")
        session.wait_for_window(harness.PRINT_TITLE, 20)
        session.key("Return")
        session.wait_no_window(harness.PRINT_TITLE, 20)
        pdf = printer_cups.wait_for_job(1)
        jobs = printer_cups.finished_jobs()
        harness.check(len(jobs) == 1, "jobs: %s" % jobs)
        harness.check(jobs[0][1] == 1 and jobs[0][2] == "",
                      "the job has %d pages and the name %r" % (jobs[0][1], jobs[0][2]))
        check_page(pdf, (client.width, client.height - harness.PAPER_TOP), scratch)
        harness.check(not error_box_shown(session), "an error box after printing")


if __name__ == "__main__":
    harness.main(test)

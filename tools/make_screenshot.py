"""Makes docs/screenshot.png: the main window, frame included, with a few
brush strokes in three colours, painted under Xvfb as a user would.

    python3 -m tools.make_screenshot build/Zunpako [docs/screenshot.png]   (from the repository root)

Not a test: it checks nothing beyond the program starting.
"""

import math
import os
import sys

from tests.support import harness

SWATCH_X = {name: x for name, x, _ in harness.SWATCHES}
STEP = 3   # px of mouse movement between reported positions


def choose(window, colour):
    # The right part of a swatch's box; its radio mark is on the left.
    window.click(SWATCH_X[colour] + 7, harness.TOOLBAR_MIDDLE)


def path(points, samples_per_segment=24):
    """A smooth curve through the given paper points (Catmull-Rom)."""
    pts = [points[0]] + list(points) + [points[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for k in range(samples_per_segment):
            t = k / samples_per_segment
            out.append(tuple(0.5 * (2 * p1[j] + (-p0[j] + p2[j]) * t
                                    + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t * t
                                    + (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t ** 3)
                             for j in range(2)))
    out.append(points[-1])
    return out


def stroke(session, window, points, hold=0.12, speed=260.0, release_at=0.75):
    """Presses at the first point, waits `hold` seconds so the brush swells,
    moves along the curve and lets go at the fraction `release_at` of it, so
    the rest of the stroke tapers."""
    curve = path(points)
    origin = window.client_rect()
    # Evenly spaced positions along the curve.
    spaced = [curve[0]]
    for p in curve[1:]:
        if math.dist(p, spaced[-1]) >= STEP:
            spaced.append(p)
    release = int(len(spaced) * release_at)
    pause = "%.4f" % (STEP / speed)
    args = []
    first = spaced[0]
    args += ["mousemove", origin.x + first[0] + 1, origin.y + harness.PAPER_TOP + first[1],
             "mousemove", origin.x + first[0], origin.y + harness.PAPER_TOP + first[1],
             "mousedown", 1, "sleep", "%.3f" % hold]
    for i, (x, y) in enumerate(spaced[1:], 1):
        if i == release:
            args += ["mouseup", 1]
        args += ["mousemove", origin.x + round(x), origin.y + harness.PAPER_TOP + round(y), "sleep", pause]
    if release >= len(spaced):
        args += ["mouseup", 1]
    # Stay on the last point while the brush shrinks to nothing.
    args += ["sleep", "0.6"]
    session.xdotool(*args, timeout=60)


def paint(session, window):
    # A character-like figure: a long horizontal, a vertical with a hooked
    # end, two sweeping strokes, in black; a blue wave; a red seal-like dot.
    choose(window, "black")
    stroke(session, window, [(70, 105), (160, 96), (255, 100)], hold=0.12, speed=300, release_at=0.5)
    stroke(session, window, [(160, 40), (163, 150), (161, 240), (146, 254)], hold=0.12, speed=300,
           release_at=0.5)
    stroke(session, window, [(152, 140), (115, 195), (55, 245)], hold=0.10, speed=260, release_at=0.4)
    stroke(session, window, [(172, 140), (220, 200), (290, 240)], hold=0.10, speed=260, release_at=0.5)

    choose(window, "blue")
    stroke(session, window, [(300, 300), (340, 278), (380, 302), (420, 280), (465, 298)],
           hold=0.10, speed=260, release_at=0.5)

    choose(window, "red")
    stroke(session, window, [(392, 120), (398, 127)], hold=0.45, speed=40, release_at=1.0)


def main():
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    executable = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.abspath(sys.argv[2] if len(sys.argv) > 2
                             else os.path.join(here, "..", "docs", "screenshot.png"))
    with harness.Session() as session:
        app = session.start_app(executable)
        window = app.main_window()
        paint(session, window)
        # The pointer out of the window, so no toolbar button shows raised.
        session.mouse_move(5, 5)
        session.save_png(target, window.frame_rect())
    print("wrote", target)
    return 0


if __name__ == "__main__":
    sys.exit(main())

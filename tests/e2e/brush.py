"""The brush grows one pixel of diameter per tick while the left button is held.

Holding the button still on the paper for one second leaves a black disc about
64 px across (64 ticks a second); two seconds give about twice that. Both
diameters and the tick rate they imply are printed.
"""

import time

import harness

PAPER_TOP = 22        # the paper starts below the 22 px toolbar
TICKS_PER_SECOND = 64
TOLERANCE = 12        # px of diameter per second of holding


def measure_disc(window, centre, expected):
    """Diameter of the dark disc around centre (client coordinates), once the
    screen has settled on it."""
    margin = expected + 40
    box = harness.Rect(centre[0] - margin, centre[1] - margin, 2 * margin, 2 * margin)

    def disc():
        shot = window.screenshot()
        area = shot.crop(box.x, max(box.y, PAPER_TOP), box.width, box.height)
        found = area.bbox(harness.is_dark)
        if found is None:
            return None
        return shot, found._replace(x=found.x + max(box.x, 0), y=found.y + max(box.y, PAPER_TOP))

    # The last stamps reach the screen a moment after the release: wait until
    # two screenshots in a row agree.
    previous = [None]

    def settled():
        now = disc()
        same = now is not None and previous[0] is not None and now[1] == previous[0][1]
        previous[0] = now
        return now if same else None
    shot, found = harness.wait_until(settled, 10, "a disc of ink around %s" % (centre,))

    check_disc_shape(shot, found, centre)
    return max(found.width, found.height)


def check_disc_shape(shot, found, centre):
    harness.check(abs(found.width - found.height) <= 2,
                  "the ink is not round: %dx%d at %s" % (found.width, found.height, found[:2]))
    middle = (found.x + found.width // 2, found.y + found.height // 2)
    harness.check(abs(middle[0] - centre[0]) <= 2 and abs(middle[1] - centre[1]) <= 2,
                  "the disc's centre %s is not where the button was held, %s" % (middle, centre))
    harness.check(shot.pixel(*middle) == harness.BLACK,
                  "the disc is not solid black at its centre: %s" % (shot.pixel(*middle),))
    # A disc, not a square: the corners of its box stay white.
    inset = found.width // 8
    for x, y in ((found.x + inset, found.y + inset),
                 (found.x + found.width - 1 - inset, found.y + found.height - 1 - inset)):
        harness.check(shot.pixel(x, y) == harness.WHITE,
                      "the corner (%d, %d) of the disc's box is inked: not a disc" % (x, y))


def test(session, executable):
    app = session.start_app(executable)
    window = app.main_window()
    client = window.client_rect()
    harness.check(client.width >= 400 and client.height >= 300,
                  "the window is too small for the test: %s" % (client,))

    results = []
    shrunk_at = 0.0
    # Far enough apart that the two discs never touch.
    for seconds, centre in ((1.0, (110, PAPER_TOP + 100)),
                            (2.0, (client.width - 150, client.height - 150))):
        # After a release the brush shrinks one pixel a tick, as fast as it
        # grew, and a new press grows it from where it is: start from size 0.
        time.sleep(max(0.0, shrunk_at - time.monotonic()))
        window.press_for(*centre, seconds=seconds)
        shrunk_at = time.monotonic() + seconds * 1.25 + 0.25
        diameter = measure_disc(window, centre, int(TICKS_PER_SECOND * seconds))
        rate = diameter / seconds
        print("held %.0f s: disc %d px across, %.1f ticks per second" % (seconds, diameter, rate))
        results.append((seconds, diameter, rate))

    for seconds, diameter, rate in results:
        low = (TICKS_PER_SECOND - TOLERANCE) * seconds
        high = (TICKS_PER_SECOND + TOLERANCE) * seconds
        harness.check(low <= diameter <= high,
                      "holding %.0f s gave a disc of %d px; expected %d to %d"
                      % (seconds, diameter, low, high))


if __name__ == "__main__":
    harness.main(test)

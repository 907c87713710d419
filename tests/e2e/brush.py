"""The brush grows one pixel of diameter per tick while the left button is held.

Holding the button still on the paper for one second leaves a black disc about
64 px across (64 ticks a second); two seconds give about twice that. Both
diameters and the tick rate they imply are printed.

Each press is made on a freshly started program, whose brush starts at size
0: after a release the brush shrinks one pixel a tick inside the disc it has
painted, which nothing on the screen shows, so waiting for it to end could
only be guessed.

On a busy machine a press may leave a disc of another size (a timer that
wakes late drops the ticks it missed, a release the X server takes late
lengthens the press); a fault in the program's timing gives the wrong size
every time. A disc outside the expected range is therefore measured again,
on a fresh program, up to ATTEMPTS times in all, and the test fails when no
attempt gives the expected size.
"""

from tests.support import harness

TICKS_PER_SECOND = 64
TOLERANCE = 12        # px of diameter per second of holding
ATTEMPTS = 3


def expected_range(seconds):
    """The diameters a press held still for `seconds` may leave."""
    return ((TICKS_PER_SECOND - TOLERANCE) * seconds, (TICKS_PER_SECOND + TOLERANCE) * seconds)


def attempts(session, what, seconds, measure):
    """Runs measure() (which starts its own program and gives it and a
    diameter) until a diameter is in the range of `seconds` of growth, at
    most ATTEMPTS times; fails naming every diameter when none is. The last
    program is ended before this returns."""
    low, high = expected_range(seconds)
    diameters = []
    app = None
    while len(diameters) < ATTEMPTS and not (diameters and low <= diameters[-1] <= high):
        if app is not None:
            # The last program goes first, so only one window is named Zunpako.
            app.kill()
            session.wait_no_window(harness.APP_NAME)
        app, diameter = measure()
        diameters.append(diameter)
        print("%s: disc %d px across, %.1f px a second" % (what, diameter, diameter / seconds))
    harness.check(low <= diameters[-1] <= high,
                  "%s: discs of %s px in %d attempts; expected %d to %d"
                  % (what, ", ".join(str(d) for d in diameters), len(diameters), low, high))
    app.kill()
    session.wait_no_window(harness.APP_NAME)


def measure_disc(window, centre, expected):
    """Diameter of the dark disc around centre (client coordinates), once the
    screen has settled on it."""
    margin = expected + 40
    box = harness.Rect(centre[0] - margin, centre[1] - margin, 2 * margin, 2 * margin)

    def disc():
        shot = window.screenshot()
        area = shot.crop(box.x, max(box.y, harness.PAPER_TOP), box.width, box.height)
        found = area.bbox(harness.is_dark)
        if found is None:
            return None
        return shot, found._replace(x=found.x + max(box.x, 0), y=found.y + max(box.y, harness.PAPER_TOP))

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


def press_on_fresh_program(session, executable, seconds):
    """Starts the program and holds the button still in the middle of its
    paper for `seconds`; gives the program and the diameter of the disc left
    there."""
    app = session.start_app(executable)
    window = app.main_window()
    client = window.client_rect()
    harness.check(client.width >= 400 and client.height >= 300,
                  "the window is too small for the test: %s" % (client,))
    centre = (client.width // 2, harness.PAPER_TOP + (client.height - harness.PAPER_TOP) // 2)
    window.press_for(*centre, seconds=seconds)
    return app, measure_disc(window, centre, int(TICKS_PER_SECOND * seconds))


def test(session, executable):
    for seconds in (1.0, 2.0):
        attempts(session, "held %.0f s" % seconds, seconds,
                 lambda: press_on_fresh_program(session, executable, seconds))


if __name__ == "__main__":
    harness.main(test)

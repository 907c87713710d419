"""The main window as the user sees it, and its command keys.

- the eight colour swatches sit in the toolbar at their places, in order;
- each command button shows its caption in its own box;
- c clears the paper; x (plain, shifted or with Alt) runs nothing;
- the window cannot be made smaller than 500 x 400 (outer frame), neither by a
  program's resize request nor by dragging the frame's corner, and a drag
  far inwards stops at exactly that size.
"""

from tests.support import harness

MIN_WIDTH, MIN_HEIGHT = 500, 400
# A screen point the window does not cover: the screen's bottom-right corner.
OFF_WINDOW = (harness.SCREEN_WIDTH - 5, harness.SCREEN_HEIGHT - 5)


def inside(rect, point):
    return rect.x <= point[0] < rect.x + rect.width and rect.y <= point[1] < rect.y + rect.height


def check_swatches(shot):
    for name, x, colour in harness.SWATCHES:
        box = shot.crop(x, harness.BUTTON_TOP, harness.SWATCH_WIDTH, harness.BUTTON_HEIGHT)
        found, count = box.dominant()
        harness.check(found == colour,
                      "the swatch at x %d shows %s most, not %s (%s)" % (x, found, name, colour))
        # The radio mark sits on the left; the right part and the top and
        # bottom rows are the colour alone, edge to edge.
        right = box.crop(14, 1, harness.SWATCH_WIDTH - 14, harness.BUTTON_HEIGHT - 2)
        top = box.crop(0, 0, harness.SWATCH_WIDTH, 1)
        bottom = box.crop(0, harness.BUTTON_HEIGHT - 1, harness.SWATCH_WIDTH, 1)
        for part, where in ((right, "right part"), (top, "top row"), (bottom, "bottom row")):
            stray = part.width * part.height - part.count(colour)
            harness.check(stray == 0, "the %s swatch at x %d: %d pixels of its %s are not %s"
                          % (name, x, stray, where, colour))


def check_captions(shot):
    for caption, x in harness.BUTTONS:
        box = shot.crop(x, harness.BUTTON_TOP, harness.BUTTON_WIDTH, harness.BUTTON_HEIGHT)
        ink = box.bbox(lambda c: max(c) < 128)
        harness.check(ink is not None, "the %s button at x %d shows no caption" % (caption, x))
        text_pixels = box.count(lambda c: max(c) < 128)
        harness.check(text_pixels >= 15, "the %s button at x %d shows only %d dark pixels"
                      % (caption, x, text_pixels))
        middle = ink.x + ink.width / 2
        harness.check(abs(middle - harness.BUTTON_WIDTH / 2) <= 8,
                      "the %s caption is not centred in its button (middle at %.0f of %d)"
                      % (caption, middle, harness.BUTTON_WIDTH))


def paper_is_white(window):
    shot = window.screenshot()
    paper = shot.crop(0, harness.PAPER_TOP, shot.width, shot.height - harness.PAPER_TOP)
    return paper.bbox(lambda c: c != harness.WHITE) is None


def paint(session, window, point, seconds=0.25):
    window.press_for(*point, seconds=seconds)
    harness.wait_until(lambda: harness.is_dark(window.screenshot().pixel(*point)), 10,
                       "ink at %s" % (point,))
    # With the button up the brush goes on stamping while it shrinks, but only
    # while the pointer is on the paper: take the pointer off the window, so
    # nothing is painted later.
    session.mouse_move(*OFF_WINDOW)


def check_command_keys(session, app, window):
    dot = (150, harness.PAPER_TOP + 150)
    paint(session, window, dot)
    window.activate()
    before = {w.id for w in app.windows()}
    for key in ("x", "shift+x", "alt+x"):
        session.key(key)
    harness.stay_true(lambda: app.running() and {w.id for w in app.windows()} == before
                      and harness.is_dark(window.screenshot().pixel(*dot)), 1.0,
                      "the key x ran something (a window opened or the paper changed)")

    session.key("c")
    harness.wait_until(lambda: paper_is_white(window), 10, "the key c to clear the paper")


def check_minimum_size(session, window):
    def big_enough():
        frame = window.frame_rect()
        return frame.width >= MIN_WIDTH and frame.height >= MIN_HEIGHT, frame

    def hold(what):
        failures = []

        def ok():
            good, frame = big_enough()
            if not good:
                failures.append(frame)
            return good
        try:
            harness.stay_true(ok, 1.0, what)
        except harness.TestFailure:
            raise harness.TestFailure("%s: the outer frame became %dx%d, smaller than %dx%d"
                                      % (what, failures[0].width, failures[0].height,
                                         MIN_WIDTH, MIN_HEIGHT))

    window.resize(300, 300)
    hold("asking for a 300x300 client area")

    # Drag the frame's corner out first, which must work, then far in.
    frame = window.frame_rect()
    corner = (frame.x + frame.width - 2, frame.y + frame.height - 2)
    session.drag(*corner, corner[0] + 60, corner[1] + 40)
    harness.wait_until(lambda: window.frame_rect().width > frame.width, 5,
                       "dragging the frame's corner to make the window larger")
    frame = window.frame_rect()
    corner = (frame.x + frame.width - 2, frame.y + frame.height - 2)
    session.drag(*corner, frame.x + 100, frame.y + 100)
    hold("dragging the frame's corner towards its top-left")
    # ... and it stops exactly at the minimum, not short of it.
    try:
        harness.wait_until(lambda: window.frame_rect()[2:] == (MIN_WIDTH, MIN_HEIGHT), 5)
    except harness.TestFailure:
        frame = window.frame_rect()
        raise harness.TestFailure("a drag far inwards left the frame at %dx%d, not at the "
                                  "minimum %dx%d" % (frame.width, frame.height, MIN_WIDTH, MIN_HEIGHT))


def test(session, executable):
    app = session.start_app(executable)
    window = app.main_window()
    client = window.client_rect()
    harness.check(client.width >= 486, "the client area (%s) is too narrow for the toolbar" % (client,))

    # The pointer off the window, so no button is drawn raised under it.
    harness.check(not inside(window.frame_rect(), OFF_WINDOW),
                  "the window covers %s, the point kept for the pointer" % (OFF_WINDOW,))
    session.mouse_move(*OFF_WINDOW)

    def drawn():
        shot = window.screenshot()
        return shot if shot.pixel(client.width // 2, client.height // 2) == harness.WHITE else None
    shot = harness.wait_until(drawn, 10, "the window to show its paper")
    check_swatches(shot)
    check_captions(shot)
    check_command_keys(session, app, window)
    check_minimum_size(session, window)


if __name__ == "__main__":
    harness.main(test)

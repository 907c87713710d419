"""Choosing an ink colour by clicking a swatch.

A swatch is selected by a click anywhere in its box, on the radio mark or on
the coloured part beside it; it then shows the filled mark, the one selected
before shows an empty one, and the next stroke has the new colour.

The arrow keys then walk the swatches in their tab order, white before
black, wrapping at both ends, and the stroke after them has the colour they
stopped on.
"""

from tests.support import harness

MARK_DX = 6        # the radio mark's middle, from the swatch's left edge
COLOUR_DX = 15     # a point on the coloured part, right of the mark
SWATCHES = {name: (x, colour) for name, x, colour in harness.SWATCHES}

# (swatch, where the click lands, where to paint)
CASES = [
    ("red", COLOUR_DX, (80, harness.PAPER_TOP + 80)),
    ("blue", MARK_DX, (200, harness.PAPER_TOP + 80)),
    ("lime", COLOUR_DX, (320, harness.PAPER_TOP + 80)),
    ("black", MARK_DX, (80, harness.PAPER_TOP + 220)),
]

# (key, the swatch selected after it), starting from black
KEY_STEPS = [("Left", "white"), ("Left", "red"), ("Right", "white"), ("Right", "black"),
             ("Down", "aqua"), ("Down", "blue"), ("Up", "aqua")]


def selected_swatches(window):
    shot = window.screenshot()
    return {name for name, (x, _) in SWATCHES.items()
            if max(shot.pixel(x + MARK_DX, harness.TOOLBAR_MIDDLE)) < 160}


def test(session, executable):
    app = session.start_app(executable)
    window = app.main_window()
    session.mouse_move(5, 5)
    harness.wait_until(lambda: selected_swatches(window) == {"black"}, 10,
                       "black to be the selected swatch at start")

    for name, dx, spot in CASES:
        x, colour = SWATCHES[name]
        part = "its radio mark" if dx == MARK_DX else "its coloured part"
        window.click(x + dx, harness.TOOLBAR_MIDDLE)
        session.mouse_move(5, 5)
        harness.wait_until(lambda: selected_swatches(window) == {name}, 5,
                           "the %s swatch to show as the only selected one after a click on %s"
                           % (name, part))
        window.press_for(*spot, seconds=0.4)
        harness.wait_until(lambda: window.screenshot().pixel(*spot) == colour, 10,
                           "a %s stroke after clicking %s of the %s swatch" % (name, part, name))

    # The last click left the focus on the black swatch.
    for key, name in KEY_STEPS:
        session.key(key)
        harness.wait_until(lambda: selected_swatches(window) == {name}, 5,
                           "the %s swatch to be the only selected one after %s" % (name, key))
    spot = (200, harness.PAPER_TOP + 220)
    window.press_for(*spot, seconds=0.4)
    harness.wait_until(lambda: window.screenshot().pixel(*spot) == harness.AQUA, 10,
                       "an aqua stroke after the arrow keys stopped on aqua")


if __name__ == "__main__":
    harness.main(test)

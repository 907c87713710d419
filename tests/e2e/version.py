"""The Version command and its dialog.

"v" opens the version dialog, centred on the screen the first time, showing
the executable's own file version beside "Version". Esc closes it and the
brush paints again. Moved elsewhere and closed, the dialog reopens at the new
place, again with the version read from the executable.

The label's ink is compared with the build's drawing of the same label
showing the version the build gave the program (zunpako_facts.VERSION and
VERSION_LABEL_INK): another text, one character changed, differs in far more
pixels than the little the screen's anti-aliasing may move.
"""

import zunpako_facts as facts

from tests.support import harness

# The version label and the "Version" caption in the dialog's client area:
# both sit in the group box, which starts at (8, 8).
VERSION_LABEL = harness.Rect(8 + 136, 8 + 48, 57, 17)
CAPTION_LABEL = harness.Rect(8 + 80, 8 + 48, 56, 17)


def glyphs(image, rect):
    """The glyphs drawn in rect, left to right, as (x, width, top, bottom):
    runs of columns with ink, with the rows that ink spans."""
    found = []
    current = None
    for x in range(rect.x, rect.x + rect.width):
        rows = [y for y in range(rect.y, rect.y + rect.height) if harness.is_dark(image.pixel(x, y), 128)]
        if rows and current is None:
            current = [x, 1, min(rows), max(rows)]
        elif rows:
            current[1] += 1
            current[2] = min(current[2], min(rows))
            current[3] = max(current[3], max(rows))
        elif current is not None:
            found.append(tuple(current))
            current = None
    if current is not None:
        found.append(tuple(current))
    return found


def label_ink(image):
    """The version label's ink as rows of "#" (ink) and "." (none), as the
    build's drawing is."""
    r = VERSION_LABEL
    return tuple("".join("#" if harness.is_dark(image.pixel(x, y), 128) else "." for x in range(r.x, r.x + r.width))
                 for y in range(r.y, r.y + r.height))


def cut_to_ink(rows):
    """The rows cut to the box around their ink."""
    inked_rows = [y for y, row in enumerate(rows) if "#" in row]
    if not inked_rows:
        return ()
    columns = [x for x in range(len(rows[0])) if any(row[x] == "#" for row in rows)]
    return tuple(row[columns[0]:columns[-1] + 1] for row in rows[inked_rows[0]:inked_rows[-1] + 1])


def mismatch(a, b):
    """How many pixels differ between two inks laid over each other at their
    top-left corners; a row or column that one of them lacks is blank there."""
    def inked(rows, x, y):
        return y < len(rows) and x < len(rows[y]) and rows[y][x] == "#"
    height = max(len(a), len(b))
    width = max((len(row) for row in a + b), default=0)
    return sum(inked(a, x, y) != inked(b, x, y) for y in range(height) for x in range(width))


def shows_version(image):
    """Whether the label shows the program's version: its ink differs from the
    build's drawing in at most a twentieth of that drawing's ink."""
    expected = cut_to_ink(facts.VERSION_LABEL_INK)
    allowed = sum(row.count("#") for row in expected) // 20
    return mismatch(cut_to_ink(label_ink(image)), expected) <= allowed


def wait_for_version(dialog, timeout, when):
    """Waits until the version label shows the program's version; returns
    that screenshot, or fails showing the label's ink beside the expected."""
    last = [None]

    def shown():
        last[0] = dialog.screenshot()
        return last[0] if shows_version(last[0]) else None
    shot = harness.wait_or_none(shown, timeout)
    if shot is None:
        found = cut_to_ink(label_ink(last[0])) if last[0] else ()
        expected = cut_to_ink(facts.VERSION_LABEL_INK)
        raise harness.TestFailure("the version label %s does not show the program's version %r; it shows\n%s\n"
                                  "where the version is drawn\n%s"
                                  % (when, facts.VERSION, "\n".join(found), "\n".join(expected)))
    return shot


def open_dialog(session, window):
    window.activate()
    session.key("v")
    return session.wait_for_window(harness.VERSION_TITLE)


def check_shown(session, window, timeout=10):
    """Opens the version dialog, waits for the program's version in it and
    closes it with Esc."""
    dialog = open_dialog(session, window)
    wait_for_version(dialog, timeout, "in the version dialog")
    session.key("Escape")
    session.wait_no_window(harness.VERSION_TITLE)


def test(session, executable):
    app = session.start_app(executable)
    window = app.main_window()

    dialog = open_dialog(session, window)
    client = dialog.client_rect()
    harness.check((client.width, client.height) == (235, 146),
                  "the dialog's client area is %dx%d, not 235x146" % (client.width, client.height))
    # The whole frame, title bar included, is centred. Before its first
    # showing the dialog can only guess its frame from the main window's,
    # whose resize handle makes it a little taller.
    frame = harness.wait_until(lambda: (lambda r: r if r.width > client.width else None)(dialog.frame_rect()),
                               5, "the window manager's frame around the dialog")
    expected = ((harness.SCREEN_WIDTH - frame.width) // 2, (harness.SCREEN_HEIGHT - frame.height) // 2)
    harness.check(abs(frame.x - expected[0]) <= 4 and abs(frame.y - expected[1]) <= 4,
                  "the dialog is not centred on the screen at its first opening: frame %s, expected at %s"
                  % (frame, expected))

    shot = wait_for_version(dialog, 10, "at the first opening")
    caption = glyphs(shot, CAPTION_LABEL)
    version = glyphs(shot, VERSION_LABEL)
    harness.check(len(caption) >= 5, "no \"Version\" caption beside the version: %s" % (caption,))
    harness.check(abs(caption[0][2] - version[0][2]) <= 2,
                  "the caption and the version are not on one line: tops %d and %d"
                  % (caption[0][2], version[0][2]))

    session.key("Escape")
    session.wait_no_window(harness.VERSION_TITLE)

    spot = (120, harness.PAPER_TOP + 120)
    window.press_for(*spot, seconds=0.4)
    harness.wait_until(lambda: window.screenshot().pixel(*spot) == harness.BLACK, 10,
                       "a stroke on the paper after the dialog closed")

    # Reopened, it comes where it was; moved and closed, it comes at the new place.
    dialog = open_dialog(session, window)
    harness.wait_until(lambda: dialog.frame_rect() == frame, 5,
                       "the dialog to reopen at %s (it is at %s)" % (frame, dialog.frame_rect()))
    session.xdotool("windowmove", "--sync", dialog.id, 100, 150)
    moved = harness.wait_until(lambda: (lambda r: r if r != frame else None)(dialog.frame_rect()), 5,
                               "the dialog to move")
    session.key("Escape")
    session.wait_no_window(harness.VERSION_TITLE)

    dialog = open_dialog(session, window)
    harness.wait_until(lambda: dialog.frame_rect() == moved, 5,
                       "the dialog to reopen where it was moved, %s (it is at %s)" % (moved, dialog.frame_rect()))
    wait_for_version(dialog, 10, "at the third opening")
    session.key("Escape")
    session.wait_no_window(harness.VERSION_TITLE)
    harness.check(app.running(), "the program ended")


if __name__ == "__main__":
    harness.main(test)

"""The Version command and its dialog.

"v" opens the version dialog, centred on the screen the first time, showing
the executable's own file version, 1.0.0.0, beside "Version". Esc closes it
and the brush paints again. Moved elsewhere and closed, the dialog reopens
at the new place, again with the version read from the executable.
"""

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


def looks_like_version_1000(image):
    """Seven glyphs: tall digits at the even places, small low dots between."""
    shown = glyphs(image, VERSION_LABEL)
    if len(shown) != 7:
        return None
    digits, dots = shown[0::2], shown[1::2]
    digit_top = min(g[2] for g in digits)
    digit_bottom = max(g[3] for g in digits)
    if digit_bottom - digit_top < 7:
        return None
    for x, width, top, bottom in dots:
        if width > 4 or top < digit_bottom - 4:
            return None
    return shown


def open_dialog(session, window):
    window.activate()
    session.key("v")
    return session.wait_for_window(harness.VERSION_TITLE)


def check_shown(session, window, timeout=10):
    """Opens the version dialog, waits for 1.0.0.0 in it and closes it with Esc."""
    dialog = open_dialog(session, window)
    harness.wait_until(lambda: looks_like_version_1000(dialog.screenshot()), timeout,
                       "the version 1.0.0.0 in the version dialog")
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

    shot = harness.wait_until(lambda: (lambda s: s if looks_like_version_1000(s) else None)(dialog.screenshot()),
                              10, "1.0.0.0 in the version label")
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
    harness.wait_until(lambda: looks_like_version_1000(dialog.screenshot()), 10,
                       "1.0.0.0 in the version label at the third opening")
    session.key("Escape")
    session.wait_no_window(harness.VERSION_TITLE)
    harness.check(app.running(), "the program ended")


if __name__ == "__main__":
    harness.main(test)

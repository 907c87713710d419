"""Every way out asks "終了しますか？" first.

Alt+F4 brings up the confirmation; Esc does not dismiss it; No (by its key or
by a click) keeps the window, the drawing and a working brush. Exit on the
toolbar asks again, and Enter answers Yes: the program ends with code 0.
"""

import zunpako_facts as facts

from tests.support import harness



def ink_at(window, point):
    return harness.is_dark(window.screenshot().pixel(*point))


def paint_dot(window, point):
    window.press_for(*point, seconds=0.4)
    harness.wait_until(lambda: ink_at(window, point), 10, "ink at %s" % (point,))


def ask_to_close(session, window, how):
    window.activate()
    if how == "alt+F4":
        session.key("alt+F4")
        # On a loaded machine openbox now and then misses the stroke; a
        # second one goes to the box if the first did reach the program.
        if not harness.wait_or_none(lambda: session.windows(facts.ExitCaption), 5):
            window.activate()
            session.key("alt+F4")
    elif how == "click Exit":
        window.click(*harness.button_middle("Exit"))
    else:
        session.key(how)
    box = session.wait_for_window(facts.ExitCaption)
    harness.check(len(session.windows(facts.ExitCaption)) == 1,
                  "%s opened more than one confirmation" % how)
    return box


def click_no(box):
    """Clicks the No button, found by its red icon (Yes has a green one)."""
    shot = box.screenshot()
    icon = shot.bbox(lambda c: c[0] > 150 and c[1] < 110 and c[2] < 110)
    harness.check(icon is not None, "no No button (red icon) in the confirmation")
    box.click(icon.x + icon.width // 2, icon.y + icon.height // 2)


def check_still_open(session, app, window, dot, after):
    session.wait_no_window(facts.ExitCaption)
    harness.check(app.running(), "the program ended after %s" % after)
    harness.check(window.exists(), "the main window is gone after %s" % after)
    harness.check(ink_at(window, dot), "the drawing is gone after %s" % after)


def test(session, executable):
    app = session.start_app(executable)
    window = app.main_window()
    dot = (120, harness.PAPER_TOP + 120)
    paint_dot(window, dot)

    # Alt+F4: the box comes up and Esc leaves it there.
    box = ask_to_close(session, window, "alt+F4")
    session.key("Escape")
    harness.stay_true(lambda: box.exists() and app.running(), 0.7,
                      "Esc dismissed the confirmation (it must wait for Yes or No)")

    # No by its key: nothing changes, and the brush still works.
    box.activate()
    session.key("n")
    check_still_open(session, app, window, dot, "answering No with the key n")
    paint_dot(window, (300, harness.PAPER_TOP + 200))

    # The toolbar's Exit asks the same question; No by a click.
    box = ask_to_close(session, window, "click Exit")
    click_no(box)
    check_still_open(session, app, window, dot, "clicking No")

    # The key e asks again; Enter answers Yes and the program ends with 0.
    ask_to_close(session, window, "e")
    session.key("Return")
    code = app.wait_exit(10)
    harness.check(code == 0, "the program ended with exit code %d, not 0" % code)
    # The X server destroys a client's windows once it sees the connection
    # closed, which may come a moment after the process has ended.
    try:
        session.wait_no_window(harness.APP_NAME, 10)
    except harness.TestFailure:
        raise harness.TestFailure("the main window outlived the program")


if __name__ == "__main__":
    harness.main(test)

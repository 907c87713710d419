"""What a screen reader finds in the main window, through the accessibility bus.

The window is a frame named Zunpako; the toolbar a tool bar named Commands,
whose six commands are push buttons named by their captions that tell their
key letters (c, s, l, p, v, e) as their key bindings; the two separators are
separators; the eight swatches are radio buttons named by their colours and
described as ink colours, black checked; the paper a canvas named Paper.

A Toggle on the red swatch, as a screen reader sends it, selects it: it is
then the checked one, and the next stroke on the screen is red. A Press on
Version answers at once, while the version dialog it opens stays up (a call
that waited for the dialog's own loop could only fail with no reply while it
is up), and the dialog is on the bus; Esc closes it. A Press on Exit brings
up the exit question likewise, and a Press on its No leaves the program
running.
"""

import zunpako_facts as facts

from tests.support import atspi
from tests.support import harness

COMMANDS = [(caption, caption[0]) for caption, _ in harness.BUTTONS]   # (name, key binding)
# The swatches in toolbar order, named by their colour.
SWATCH_NAMES = [name.capitalize() for name, _, _ in harness.SWATCHES]
INK_COLOUR = "Ink colour"


def check_tree(root):
    tree = atspi.describe(root)
    print("accessible tree:\n" + tree)
    windows = [w for w in atspi.children(root) if w.getRoleName() == "frame"]
    harness.check([w.name for w in windows] == [harness.APP_NAME],
                  "the main window is not one frame named %s:\n%s" % (harness.APP_NAME, tree))
    window = windows[0]
    toolbars = atspi.find_all(window, "tool bar")
    harness.check([t.name for t in toolbars] == ["Commands"], "no one tool bar named Commands:\n" + tree)
    toolbar = toolbars[0]
    members = atspi.children(toolbar)

    commands = [(m.name, atspi.key_binding(m)) for m in members if m.getRoleName() == "push button"]
    harness.check(commands == COMMANDS, "the toolbar's commands and their keys are %s, not %s" % (commands, COMMANDS))
    separators = [m for m in members if m.getRoleName() == "separator"]
    harness.check(len(separators) == 2, "%d separators in the toolbar, not 2:\n%s" % (len(separators), tree))
    harness.check(not [m for m in members if m.getRoleName() in ("frame", "filler")],
                  "the toolbar still holds frames or fillers:\n" + tree)

    swatches = [m for m in members if m.getRoleName() == "radio button"]
    named = [(s.name, s.description) for s in swatches]
    expected = [(name, INK_COLOUR) for name in SWATCH_NAMES]
    harness.check(named == expected, "the swatches are %s, not %s" % (named, expected))
    checked = [s.name for s in swatches if atspi.is_checked(s)]
    harness.check(checked == ["Black"], "checked swatches at start: %s" % checked)

    canvases = atspi.find_all(window, "canvas")
    harness.check([c.name for c in canvases] == ["Paper"], "no canvas named Paper:\n" + tree)
    return window, dict(zip(SWATCH_NAMES, swatches)), {m.name: m for m in members if m.getRoleName() == "push button"}


def check_toggle_paints_red(session, window, swatches):
    atspi.do_action(swatches["Red"], "Toggle")
    harness.wait_until(lambda: [n for n, s in swatches.items() if atspi.is_checked(s)] == ["Red"], 5,
                       "the red swatch to be the only checked one after its Toggle")
    spot = (150, harness.PAPER_TOP + 120)
    window.press_for(*spot, seconds=0.4)
    harness.wait_until(lambda: window.screenshot().pixel(*spot) == harness.RED, 10,
                       "a red stroke on the screen after the Toggle on the red swatch")


def press_answers_at_once(bus, app, commands, name, dialog_role, dialog_name):
    """Presses a command through the bus; the call must come back while the
    window it opens is still up. Returns that window's accessible."""
    try:
        took = atspi.do_action(commands[name], "Press")
    except Exception as error:  # the bus's "no reply" after its timeout
        raise harness.TestFailure("the Press on %s did not answer: %s" % (name, error))
    print("the Press on %s answered in %.3f s" % (name, took))

    def opened():
        root = bus.application(app)
        return next((w for w in atspi.children(root)
                     if w.getRoleName() == dialog_role and w.name == dialog_name), None)
    return harness.wait_until(opened, 10, "the %s %r on the bus after the Press on %s"
                              % (dialog_role, dialog_name, name))


def test(session, executable, bus):
    app = session.start_app(executable, env=bus.app_env())
    window = app.main_window()
    session.mouse_move(5, 5)
    root = bus.application(app)
    _, swatches, commands = check_tree(root)

    check_toggle_paints_red(session, window, swatches)

    press_answers_at_once(bus, app, commands, "Version", "dialog", harness.VERSION_TITLE)
    session.wait_for_window(harness.VERSION_TITLE)
    session.key("Escape")
    session.wait_no_window(harness.VERSION_TITLE)

    box = press_answers_at_once(bus, app, commands, "Exit", "alert", facts.ExitCaption)
    session.wait_for_window(facts.ExitCaption)
    no = atspi.find(box, "push button", name="No")
    harness.check(no is not None, "the exit question has no button named No:\n" + atspi.describe(box))
    atspi.do_action(no, "Press")
    session.wait_no_window(facts.ExitCaption)
    harness.stay_true(app.running, 0.5, "the program to keep running after No")


if __name__ == "__main__":
    atspi.main(test)

"""The boxes and the version dialog cannot be lost behind a minimise.

For the window manager the exit confirmation, the error box and the version
dialog are dialogs of the main window: transient for it, of the dialog type.
The version dialog asks for no minimise or maximise button. Minimising
the confirmation never leaves it hidden while the main window stays on the
screen (openbox takes the main window along); restoring the main window
brings the box back, and Enter still answers it: the program ends with
code 0. The same holds for the error box and the version dialog.
"""

import os
import random
import re

from tests.e2e import close
from tests.support import harness
from tests.e2e import pictures


# _MOTIF_WM_HINTS: flags, functions, decorations.
MWM_HINTS_FUNCTIONS = 1 << 0
MWM_HINTS_DECORATIONS = 1 << 1
MWM_FUNC_ALL = 1 << 0
MWM_FUNC_MINIMIZE = 1 << 3
MWM_FUNC_MAXIMIZE = 1 << 4
MWM_DECOR_ALL = 1 << 0
MWM_DECOR_MINIMIZE = 1 << 5
MWM_DECOR_MAXIMIZE = 1 << 6


def prop(session, window, name):
    """The value of a property as xprop prints it after "=" or ":", or None."""
    out = session.run("xprop", "-id", str(window.id), name, check=False).stdout
    if "not found" in out or "no such atom" in out or not out.strip():
        return None
    return re.split(r"[=:]", out, maxsplit=1)[1].strip()


def transient_for(session, window):
    value = prop(session, window, "WM_TRANSIENT_FOR")
    found = value and re.search(r"0x[0-9a-f]+", value)
    return int(found.group(0), 16) if found else None


def wm_state(session, window):
    """"Normal", "Iconic" or "Withdrawn" as the window manager set it."""
    out = session.run("xprop", "-id", str(window.id), "WM_STATE", check=False).stdout
    found = re.search(r"window state: (\w+)", out)
    return found.group(1) if found else "Withdrawn"


def viewable(session, window):
    out = session.run("xwininfo", "-id", str(window.id), check=False).stdout
    return "IsViewable" in out


def check_dialog_of(session, dialog, main, what):
    owner = transient_for(session, dialog)
    harness.check(owner == main.id, "%s: WM_TRANSIENT_FOR is %s, not the main window 0x%x"
                  % (what, owner and hex(owner), main.id))
    types = prop(session, dialog, "_NET_WM_WINDOW_TYPE") or ""
    harness.check(types.startswith("_NET_WM_WINDOW_TYPE_DIALOG"),
                  "%s: the window type is %r, not a dialog" % (what, types))
    print("%s: transient for the main window 0x%x, type %s" % (what, main.id, types))


def check_offers_close_only(session, dialog, what):
    """Neither the Motif hints nor the actions the window manager allows
    offer minimise or maximise."""
    hints = [int(v, 0) for v in (prop(session, dialog, "_MOTIF_WM_HINTS") or "").split(",") if v.strip()]
    harness.check(len(hints) >= 3, "%s: no _MOTIF_WM_HINTS" % what)
    flags, functions, decorations = hints[:3]
    harness.check(flags & MWM_HINTS_FUNCTIONS and not functions & MWM_FUNC_ALL
                  and not functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE),
                  "%s: the Motif functions 0x%x (flags 0x%x) offer minimise or maximise"
                  % (what, functions, flags))
    if flags & MWM_HINTS_DECORATIONS:
        harness.check(not decorations & (MWM_DECOR_ALL | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE),
                      "%s: the Motif decorations 0x%x ask for minimise or maximise buttons"
                      % (what, decorations))
    actions = prop(session, dialog, "_NET_WM_ALLOWED_ACTIONS") or ""
    harness.check("MAXIMIZE" not in actions,
                  "%s: the window manager allows maximising: %s" % (what, actions))
    print("%s: Motif hints %s; allowed actions: %s" % (what, hints, actions))


def minimise_and_restore(session, dialog, main, what):
    """Minimises the dialog: at no moment is it hidden while the main window
    stays shown. Activating the main window then shows both again, where
    they were."""
    places = (main.client_rect(), dialog.client_rect())
    session.xdotool("windowminimize", dialog.id)

    def lost():
        return not viewable(session, dialog) and viewable(session, main)
    harness.stay_true(lambda: not lost(), 1.5,
                      "%s: minimised, it is hidden while the main window stays shown" % what)
    states = (wm_state(session, dialog), wm_state(session, main))
    print("%s minimised: dialog %s, main window %s" % ((what,) + states))

    session.xdotool("windowactivate", main.id)
    # openbox animates the restore: the windows are viewable a moment
    # before they are back in place.
    harness.wait_until(lambda: viewable(session, main) and viewable(session, dialog)
                       and (main.client_rect(), dialog.client_rect()) == places, 10,
                       "%s: the main window and the dialog to show again where they were" % what)
    print("%s: back with the main window" % what)


def version_dialog(session, app, main):
    main.activate()
    session.key("v")
    dialog = session.wait_for_window(harness.VERSION_TITLE, 10)
    harness.wait_until(lambda: any(dialog.frame_extents()), 10, "the version dialog's frame")
    check_dialog_of(session, dialog, main, "the version dialog")
    check_offers_close_only(session, dialog, "the version dialog")
    minimise_and_restore(session, dialog, main, "the version dialog")
    session.key("Escape")
    dialog.wait_closed(10)


def error_box(session, app, main, work):
    junk = os.path.join(work, "junk.bmp")
    noise = random.Random(7)
    with open(junk, "wb") as f:
        f.write(b"\x00\x01" + bytes(noise.randrange(256) for _ in range(1022)))
    pictures.run_file_dialog(session, main, "l", harness.OPEN_TITLE, junk)
    box = pictures.error_box(app, main)
    harness.wait_until(lambda: any(box.frame_extents()), 10, "the error box's frame")
    check_dialog_of(session, box, main, "the error box")
    minimise_and_restore(session, box, main, "the error box")
    session.key("Return")
    box.wait_closed(10)


def confirmation(session, app, main):
    box = close.ask_to_close(session, main, "click Exit")
    harness.wait_until(lambda: any(box.frame_extents()), 10, "the confirmation's frame")
    check_dialog_of(session, box, main, "the confirmation")
    minimise_and_restore(session, box, main, "the confirmation")
    session.key("Return")
    code = app.wait_exit(10)
    harness.check(code == 0, "the program ended with exit code %d, not 0" % code)


def test(session, executable):
    work = os.path.join(session.dir, "boxes")
    os.makedirs(work)
    app = session.start_app(executable, env=pictures.private_env(session))
    main = app.main_window()
    version_dialog(session, app, main)
    error_box(session, app, main, work)
    confirmation(session, app, main)


if __name__ == "__main__":
    harness.main(test)

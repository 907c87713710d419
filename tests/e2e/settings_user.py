"""Settings of a user who cannot write the program's folder.

An installed program lies in a folder only root may write. Run as the user
nobody from such a folder (root's, mode 0755), with a home of its own and
XDG_CONFIG_HOME unset, the program starts at (0, 0), 500 x 400; Exit, Yes
ends it with code 0 within 5 s, the window's frame written to
$HOME/.config/Zunpako/Zunpako.INI (the folders made private to the user)
and nothing beside the executable. A second start comes back at the saved
place and size. With XDG_CONFIG_HOME set, the file goes below that folder.
"""

import os
import pwd
import stat

from tests.support import harness
from tests.e2e import settings_write

USER = "nobody"


def check_private_folder(path, uid):
    info = os.stat(path)
    harness.check(stat.S_ISDIR(info.st_mode) and info.st_uid == uid,
                  "%s is not a folder of the user's" % path)
    harness.check(stat.S_IMODE(info.st_mode) == 0o700,
                  "%s has mode %o, not 700" % (path, stat.S_IMODE(info.st_mode)))


def move_and_exit(session, app):
    """Moves and resizes the window, closes with Exit, Yes; the frame it had."""
    window = app.main_window()
    harness.wait_until(lambda: window.frame_rect() == harness.Rect(0, 0, 500, 400), 5,
                       "the first frame at (0, 0), 500 x 400 (it is %s)" % (window.frame_rect(),))
    left, _, top, _ = window.frame_extents()
    session.xdotool("windowmove", window.id, 260 + left, 170 + top)
    window.resize(620, 470)
    frame = settings_write.settled_frame(window, client_size=(620, 470))
    harness.check(frame != harness.Rect(0, 0, 500, 400), "the window did not move")
    settings_write.exit_with_yes(session, window)
    harness.check(app.wait_exit(timeout=5) == 0, "exit code")
    return frame


def check_saved_in_home(app, frame):
    """The frame is in $HOME/.config/Zunpako/Zunpako.INI, in folders private to the user."""
    uid = pwd.getpwnam(USER).pw_uid
    ini_path = os.path.join(app.home, ".config", "Zunpako", "Zunpako.INI")
    ini = harness.read_text(ini_path)
    harness.check(ini == settings_write.expected_ini(frame),
                  "%s after Exit:\n%r\nexpected for the frame %s:\n%r"
                  % (ini_path, ini, frame, settings_write.expected_ini(frame)))
    check_private_folder(os.path.join(app.home, ".config"), uid)
    check_private_folder(os.path.dirname(ini_path), uid)
    harness.check(os.stat(ini_path).st_uid == uid, "the settings file is not the user's")


def check_second_start(session, executable, home, frame, **start_options):
    """A second start with the same HOME comes back at the saved frame."""
    again = session.start_app(executable, user=USER, env={"HOME": home, "XDG_CONFIG_HOME": None},
                              **start_options)
    window = again.main_window()
    harness.wait_until(lambda: window.frame_rect() == frame, 5,
                       "the second start's frame at %s (it is %s)" % (frame, window.frame_rect()))
    settings_write.exit_with_yes(session, window)
    harness.check(again.wait_exit(timeout=5) == 0, "exit code of the second run")


def test(session, executable):
    uid = pwd.getpwnam(USER).pw_uid
    app = session.start_app(executable, user=USER, env={"XDG_CONFIG_HOME": None})
    folder = os.stat(app.dir)
    harness.check(folder.st_uid != uid and not folder.st_mode & 0o022,
                  "the user could write the program's folder")
    frame = move_and_exit(session, app)
    check_saved_in_home(app, frame)
    harness.check(app.read_ini() is None, "a settings file appeared beside the executable")
    check_second_start(session, executable, app.home, frame)

    # XDG_CONFIG_HOME, when set, is the configuration folder.
    config = os.path.join(app.home, "xdg")
    third = session.start_app(executable, user=USER, env={"HOME": app.home, "XDG_CONFIG_HOME": config})
    frame = move_and_exit(session, third)
    ini = harness.read_text(os.path.join(config, "Zunpako", "Zunpako.INI"))
    harness.check(ini == settings_write.expected_ini(frame),
                  "$XDG_CONFIG_HOME/Zunpako/Zunpako.INI after Exit: %r" % (ini,))


if __name__ == "__main__":
    harness.main(test)

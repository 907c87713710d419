"""The installed program run by root keeps its settings out of the system's folders.

Root may write /usr/bin, yet an installed program is the system's, and a
settings file beside it would outlive the package (apt remove leaves it).
The real Debian package is unpacked with dpkg-deb -x below a fresh folder
under /opt, where packages put programs, and its usr/bin/Zunpako runs there
as root with a fresh HOME and no XDG_CONFIG_HOME: Exit, Yes ends it with
code 0 within 5 s, the window's frame written to
$HOME/.config/Zunpako/Zunpako.INI and nothing beside the executable; a
second start comes back at the saved place and size. With XDG_CONFIG_HOME
set, the file goes below that folder instead. Needs root (only root may
write /opt and run as root); run otherwise, the test is skipped and says why.

    package_root.py <zunpako_VERSION_ARCH.deb>
"""

import os
import sys
import tempfile

from tests.support import harness
from tests.e2e import package
from tests.e2e import settings_user
from tests.e2e import settings_write

INSTALLED_FOLDER = "/opt"


def check_nothing_beside(executable):
    folder = os.path.dirname(executable)
    harness.check(os.listdir(folder) == [os.path.basename(executable)],
                  "files beside the installed executable: %s" % sorted(os.listdir(folder)))


def run_and_exit(session, executable, env):
    app = session.start_app(executable, copy=False, env=env)
    frame = settings_user.move_and_exit(session, app)
    check_nothing_beside(executable)
    return frame


def check_ini(path, frame):
    ini = harness.read_text(path)
    harness.check(ini == settings_write.expected_ini(frame),
                  "%s after Exit:\n%r\nexpected for the frame %s:\n%r"
                  % (path, ini, frame, settings_write.expected_ini(frame)))


def test(session, executable):
    harness.check(os.access(os.path.dirname(executable), os.W_OK),
                  "root cannot write the installed program's folder, so this shows nothing")
    with tempfile.TemporaryDirectory(prefix="zunpako-root-home-") as home:
        frame = run_and_exit(session, executable, {"HOME": home, "XDG_CONFIG_HOME": None})
        check_ini(os.path.join(home, ".config", "Zunpako", "Zunpako.INI"), frame)

        again = session.start_app(executable, copy=False, env={"HOME": home, "XDG_CONFIG_HOME": None})
        window = again.main_window()
        harness.wait_until(lambda: window.frame_rect() == frame, 5,
                           "the second start's frame at %s (it is %s)" % (frame, window.frame_rect()))
        settings_write.exit_with_yes(session, window)
        harness.check(again.wait_exit(timeout=5) == 0, "exit code of the second run")
        check_nothing_beside(executable)

        config = os.path.join(home, "xdg")
        frame = run_and_exit(session, executable, {"HOME": home, "XDG_CONFIG_HOME": config})
        check_ini(os.path.join(config, "Zunpako", "Zunpako.INI"), frame)


if __name__ == "__main__":
    package.check_usage("package_root")
    if os.geteuid() != 0:
        print("SKIP: the installed program as root needs root (to write %s and run as root)"
              % INSTALLED_FOLDER)
        sys.exit(77)
    package.run_unpacked(test, "package_root", "zunpako-package-", INSTALLED_FOLDER)

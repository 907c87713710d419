"""The executable replaced while the program runs.

A package upgrade or a rebuild renames a new file over the running
executable; the system then names the running program "<path> (deleted)".
The program keeps the path it started with: the Version command still shows
the running program's own version (read from the running file, not from the
new one, which here carries no version record), and Exit, Yes
writes Zunpako.INI beside the executable; no "Zunpako (deleted).INI" appears.

An upgrade that first moves the old file aside works the same: the settings
go to Zunpako.INI, not to a file named after the moved file.
"""

import os
import shutil

from tests.support import harness
from tests.e2e import settings_write
from tests.e2e import version

VERSION_SECTION = b".zunpako_version\0"


def copy_without_version(source, target):
    """A copy of the executable whose version section has another name, so
    the copy has no version record the program would find."""
    with open(source, "rb") as f:
        program = f.read()
    harness.check(VERSION_SECTION in program, "the executable has no version section to rename")
    with open(target, "wb") as f:
        f.write(program.replace(VERSION_SECTION, b".zunpako_versioX\0"))
    shutil.copymode(source, target)


def running_path(app):
    return os.readlink("/proc/%d/exe" % app.process.pid)


def exit_and_check_settings(session, app, window):
    frame = settings_write.settled_frame(window)
    settings_write.exit_with_yes(session, window)
    harness.check(app.wait_exit() == 0, "exit code")
    ini = app.read_ini()
    harness.check(ini == settings_write.expected_ini(frame),
                  "Zunpako.INI after Exit:\n%r\nexpected for the frame %s:\n%r"
                  % (ini, frame, settings_write.expected_ini(frame)))
    stray = sorted(n for n in os.listdir(app.dir) if n.endswith(".INI") and n != "Zunpako.INI")
    harness.check(not stray, "settings files under other names: %s" % stray)


def check_renamed_over(session, executable):
    app = session.start_app(executable)
    window = app.main_window()

    upgrade = os.path.join(app.dir, "Zunpako.dpkg-new")
    copy_without_version(app.executable, upgrade)
    os.rename(upgrade, app.executable)
    harness.check(running_path(app) == app.executable + " (deleted)",
                  "the system names the running program %r" % running_path(app))
    # The new file's own version record is missing: a label read from the
    # path would be empty.
    version.check_shown(session, window)
    harness.check(window.name() == harness.APP_NAME, "the window is named %r" % window.name())
    exit_and_check_settings(session, app, window)
    harness.check(not os.path.exists(os.path.join(app.dir, "Zunpako (deleted).INI")),
                  "Zunpako (deleted).INI was written")


def check_moved_aside(session, executable):
    app = session.start_app(executable)
    window = app.main_window()

    os.rename(app.executable, app.executable + ".old")
    shutil.copy2(executable, app.executable)
    harness.check(running_path(app) == app.executable + ".old",
                  "the system names the running program %r" % running_path(app))
    version.check_shown(session, window)
    exit_and_check_settings(session, app, window)


def test(session, executable):
    check_renamed_over(session, executable)
    check_moved_aside(session, executable)


if __name__ == "__main__":
    harness.main(test)

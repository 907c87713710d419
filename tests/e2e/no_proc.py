"""The program where /proc is not mounted (a container or chroot without it).

The program runs in a mount namespace of its own whose /proc is an empty
folder, which needs root; run otherwise, the test is skipped and says why.

Started as a shell starts a bare name found through PATH, it still knows
its executable: Exit, Yes writes Zunpako.INI beside it with the window's
frame, and no ".INI" appears in the current folder; the Version command
shows the program's own version, read from its memory. Started under a name
that leads nowhere, it keeps its settings in
$XDG_CONFIG_HOME/Zunpako/Zunpako.INI and writes nothing beside itself.
"""

import ctypes
import os
import sys

from tests.support import harness
from tests.e2e import settings_write
from tests.e2e import version

CLONE_NEWNS = 0x00020000
MS_REC = 0x4000
MS_PRIVATE = 1 << 18


def without_proc():
    """In the child: a mount namespace of its own with an empty /proc."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        os._exit(90)
    if libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None) != 0:
        os._exit(91)
    if libc.mount(b"tmpfs", b"/proc", b"tmpfs", 0, b"mode=0555") != 0:
        os._exit(92)


def proc_seen_by(app):
    """What the program finds in its /proc."""
    return os.listdir("/proc/%d/root/proc" % app.process.pid)


def check_found_through_path(session, executable):
    # The copy lies in the current folder, "." on the PATH.
    app = session.start_app(executable, preexec_fn=without_proc, argv0="Zunpako", env={"PATH": "/nowhere:."})
    window = app.main_window()
    harness.check(proc_seen_by(app) == [], "the program's /proc holds %s" % proc_seen_by(app)[:5])
    version.check_shown(session, window)
    frame = settings_write.settled_frame(window)
    settings_write.exit_with_yes(session, window)
    harness.check(app.wait_exit() == 0, "exit code")
    ini = app.read_ini()
    harness.check(ini == settings_write.expected_ini(frame),
                  "Zunpako.INI beside the executable after Exit: %r" % (ini,))
    stray = sorted(n for n in os.listdir(app.dir) if n.endswith(".INI") and n != "Zunpako.INI")
    harness.check(not stray, "settings files under other names: %s" % stray)


def check_lost_name(session, executable):
    config = os.path.join(session.dir, "lost-config")
    app = session.start_app(executable, preexec_fn=without_proc, argv0="no-such-program",
                            env={"PATH": "/nowhere", "XDG_CONFIG_HOME": config})
    window = app.main_window()
    version.check_shown(session, window)
    before = sorted(os.listdir(app.dir))
    frame = settings_write.settled_frame(window)
    settings_write.exit_with_yes(session, window)
    harness.check(app.wait_exit() == 0, "exit code")
    ini_path = os.path.join(config, "Zunpako", "Zunpako.INI")
    with open(ini_path) as f:
        ini = f.read()
    harness.check(ini == settings_write.expected_ini(frame), "%s after Exit: %r" % (ini_path, ini))
    harness.check(sorted(os.listdir(app.dir)) == before,
                  "files appeared beside the executable: %s" % sorted(set(os.listdir(app.dir)) - set(before)))


def test(session, executable):
    check_found_through_path(session, executable)
    check_lost_name(session, executable)


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("SKIP: no_proc: a mount namespace with an empty /proc needs root")
        sys.exit(77)
    harness.main(test)

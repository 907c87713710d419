"""The installed program, from the real Debian package.

The package is unpacked with dpkg-deb -x into a root of its own (only root may
write there, as in /usr/bin), and its /usr/bin/Zunpako runs in place as the
user nobody with a fresh HOME and no XDG_CONFIG_HOME. It starts and shows its
version (the package's stripping kept the version record); Exit, Yes ends it
with code 0 within 5 s, the window's frame written to
$HOME/.config/Zunpako/Zunpako.INI; a second start comes back at the saved
place and size.

    package.py <zunpako_VERSION_ARCH.deb>
"""

import os
import shutil
import subprocess
import sys
import tempfile

import harness
import settings_write
import version

USER = "nobody"


def settings_in_home(home):
    path = os.path.join(home, ".config", "Zunpako", "Zunpako.INI")
    try:
        with open(path, "rb") as f:
            return path, f.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return path, None


def check_version(session, window):
    dialog = version.open_dialog(session, window)
    harness.wait_until(lambda: version.looks_like_version_1000(dialog.screenshot()), 5,
                       "the version 1.0.0.0 in the version dialog")
    session.key("Escape")
    session.wait_no_window(version.TITLE)


def test(session, executable):
    app = session.start_app(executable, user=USER, copy=False, env={"XDG_CONFIG_HOME": None})
    window = app.main_window()
    harness.wait_until(lambda: window.frame_rect() == harness.Rect(0, 0, 500, 400), 5,
                       "the first frame at (0, 0), 500 x 400 (it is %s)" % (window.frame_rect(),))
    check_version(session, window)

    left, _, top, _ = window.frame_extents()
    session.xdotool("windowmove", window.id, 240 + left, 150 + top)
    window.resize(600, 460)
    frame = settings_write.settled_frame(window)
    harness.check(frame != harness.Rect(0, 0, 500, 400), "the window did not move")
    settings_write.exit_with_yes(session, window)
    harness.check(app.wait_exit(timeout=5) == 0, "exit code")

    path, ini = settings_in_home(app.home)
    harness.check(ini == settings_write.expected_ini(frame),
                  "%s after Exit:\n%r\nexpected for the frame %s:\n%r"
                  % (path, ini, frame, settings_write.expected_ini(frame)))

    again = session.start_app(executable, user=USER, copy=False,
                              env={"HOME": app.home, "XDG_CONFIG_HOME": None})
    window = again.main_window()
    harness.wait_until(lambda: window.frame_rect() == frame, 5,
                       "the second start's frame at %s (it is %s)" % (frame, window.frame_rect()))
    settings_write.exit_with_yes(session, window)
    harness.check(again.wait_exit(timeout=5) == 0, "exit code of the second run")


def unpack(deb):
    """The package's files below a fresh root that every user may enter."""
    root = tempfile.mkdtemp(prefix="zunpako-root-")
    os.chmod(root, 0o755)
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return root


if __name__ == "__main__":
    if len(sys.argv) != 2 or not os.path.isfile(sys.argv[1]):
        sys.stderr.write("usage: package.py zunpako_VERSION_ARCH.deb (built by make package)\n")
        sys.exit(2)
    root = unpack(sys.argv[1])
    try:
        sys.argv[1] = os.path.join(root, "usr", "bin", "Zunpako")
        harness.main(test, name="package")
    finally:
        shutil.rmtree(root, ignore_errors=True)

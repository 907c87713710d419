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

from tests.support import harness
from tests.e2e import settings_user
from tests.e2e import version


def test(session, executable):
    app = session.start_app(executable, user=settings_user.USER, copy=False, env={"XDG_CONFIG_HOME": None})
    version.check_shown(session, app.main_window(), timeout=5)
    frame = settings_user.move_and_exit(session, app)
    settings_user.check_saved_in_home(app, frame)
    settings_user.check_second_start(session, executable, app.home, frame, copy=False)


def check_usage(name):
    """Ends the run with the usage unless the one argument is a package file."""
    if len(sys.argv) != 2 or not os.path.isfile(sys.argv[1]):
        sys.stderr.write("usage: %s.py zunpako_VERSION_ARCH.deb (built by make package)\n" % name)
        sys.exit(2)


def unpack(deb, prefix, folder=None):
    """The package's files below a fresh root in folder (the temporary
    folder if None) that every user may enter."""
    root = tempfile.mkdtemp(prefix=prefix, dir=folder)
    os.chmod(root, 0o755)
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return root


def run_unpacked(test, name, prefix, folder=None):
    """Runs the test on the usr/bin/Zunpako of the package named in the
    arguments, unpacked below a fresh root, and removes the root after."""
    root = unpack(sys.argv[1], prefix, folder)
    try:
        sys.argv[1] = os.path.join(root, "usr", "bin", "Zunpako")
        harness.main(test, name=name)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    check_usage("package")
    run_unpacked(test, "package", "zunpako-root-")

"""A real X session manager (xsm, from x11-session-utils) on a test's Session.

xsm gets a private HOME with its ICE authority file and its save folder
(SM_SAVE_DIR), and a .xsmstartup whose one command writes the address xsm
gives its programs (SESSION_MANAGER) into that HOME: the test then starts
the program through the harness with app_env(), the environment xsm gives
the programs it starts, and keeps the harness's hold on its exit code and
output. xsm's -verbose log records every message of the protocol.

xsm hands the authority entries of its listeners to iceauth, which the
package archive here does not offer (without it no program may connect); a
stand-in in a private folder on xsm's PATH writes them into the authority
file in libICE's format (each field a 16-bit big-endian length and its
bytes).

The test drives xsm's own window as a user does, with xdotool: Checkpoint
and Shutdown open its save dialog (a session name, the interact style None,
Errors or Any, then the dialog's button); Shutdown's menu has With
Checkpoint and Immediately (DIE alone). The buttons are found as the
dialog's and window's child windows, in rows from the top.

    sm = xsm.Xsm(session)                    # XsmUnavailable when xsm cannot start
    app = session.start_app(exe, env=sm.app_env())
    sm.wait_registered(1)
    sm.shutdown(interact="Any")              # or checkpoint(), shutdown_immediately()
    sm.wait_log(r"sent DIE")
    sm.kill()                                # the manager dies (SIGKILL)

main(test) runs harness.main(test) and exits with 77 (ctest's skip code)
and the reason when xsm is not installed or cannot start.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from tests.support import harness

# What xsm's log says of each message, as regular expressions.
REGISTERED = r"sent REGISTER CLIENT REPLY"
INTERACT_REQUEST = r"received INTERACT REQUEST"
INTERACT_CANCELLED = r"received INTERACT DONE \[Cancel Shutdown = True\]"
INTERACT_GO_ON = r"received INTERACT DONE \[Cancel Shutdown = False\]"
SAVE_DONE_FAILED = r"received SAVE YOURSELF DONE \[Success = False\]"
SAVE_DONE = r"received SAVE YOURSELF DONE \[Success = True\]"
SENT_SAVE_YOURSELF = r"sent SAVE YOURSELF \["
SENT_INTERACT = r"sent INTERACT$"
SENT_DIE = r"sent DIE"
SENT_SHUTDOWN_CANCELLED = r"sent SHUTDOWN CANCELLED"
SENT_SAVE_COMPLETE = r"sent SAVE COMPLETE"

INTERACT_STYLES = ("None", "Errors", "Any")

ICEAUTH_STAND_IN = r'''#!/usr/bin/python3
# iceauth source FILE: the "add" lines xsm writes, into the ICE authority file.
import os, struct, sys

def field(data):
    return struct.pack(">H", len(data)) + data

if len(sys.argv) == 3 and sys.argv[1] == "source":
    path = os.environ.get("ICEAUTHORITY") or os.path.join(os.environ["HOME"], ".ICEauthority")
    entries = b""
    with open(sys.argv[2]) as commands:
        for line in commands:
            parts = line.split()
            if len(parts) == 6 and parts[0] == "add":
                protocol, _, network_id, auth_name, cookie = parts[1:]
                entries += (field(protocol.encode()) + field(b"") + field(network_id.encode())
                            + field(auth_name.encode()) + field(bytes.fromhex(cookie)))
    with open(path, "ab") as authority:
        authority.write(entries)
'''


class XsmUnavailable(Exception):
    """xsm is missing or does not come up: the test is skipped."""


class Xsm:
    def __init__(self, session, start_timeout=30.0):
        if shutil.which("xsm") is None:
            raise XsmUnavailable("xsm is not installed (package x11-session-utils)")
        self.session = session
        self.home = tempfile.mkdtemp(prefix="xsm-home-", dir=session.dir)
        self.iceauthority = os.path.join(self.home, ".ICEauthority")
        self._address_file = os.path.join(self.home, "session-manager")
        self._log_path = os.path.join(session.dir, "xsm-%s.log" % os.path.basename(self.home))
        self._named = False
        save_dir = os.path.join(self.home, "saved")
        tools = os.path.join(self.home, "bin")
        os.mkdir(save_dir)
        os.mkdir(tools)
        stand_in = os.path.join(tools, "iceauth")
        with open(stand_in, "w") as f:
            f.write(ICEAUTH_STAND_IN)
        os.chmod(stand_in, 0o755)
        with open(os.path.join(self.home, ".xsmstartup"), "w") as f:
            f.write("sh -c 'echo \"$SESSION_MANAGER\" > \"$HOME/session-manager.new\""
                    " && mv \"$HOME/session-manager.new\" \"$HOME/session-manager\"'\n")
        env = session.client_env()
        env.update({"HOME": self.home, "ICEAUTHORITY": self.iceauthority, "SM_SAVE_DIR": save_dir,
                    "PATH": tools + os.pathsep + env.get("PATH", "/usr/bin:/bin")})
        # Line-buffered, so the log shows each message as it happens.
        with open(self._log_path, "wb") as log:
            self.process = subprocess.Popen(
                ["stdbuf", "-oL", "xsm", "-display", session.display, "-verbose"], env=env,
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        try:
            self.address = harness.wait_until(self._announced, start_timeout, "xsm's address")
            self.window = harness.Window(session, harness.wait_until(
                lambda: self._running() and session.windows(r"xsm: .*"), start_timeout,
                "xsm's window")[0].id)
            harness.wait_until(lambda: any(self.window.frame_extents()), start_timeout,
                               "xsm's window to be framed")
        except harness.TestFailure as failure:
            log = self.log()
            self.close()
            raise XsmUnavailable("%s\n%s" % (failure, log[-2000:]))

    def _running(self):
        if self.process.poll() is not None:
            raise harness.TestFailure("xsm ended with code %s" % self.process.returncode)
        return True

    def _announced(self):
        self._running()
        text = harness.read_text(self._address_file)
        return text.strip() if text and text.strip() else None

    def running(self):
        return self.process.poll() is None

    def app_env(self):
        """What xsm gives the programs it starts: its address and its authority."""
        return {"SESSION_MANAGER": self.address, "ICEAUTHORITY": self.iceauthority, "HOME": self.home}

    def log(self):
        return harness.read_text(self._log_path) or ""

    def count(self, pattern):
        return len(re.findall(pattern, self.log(), re.MULTILINE))

    def wait_log(self, pattern, count=1, timeout=20.0):
        """Waits until the log holds pattern at least count times."""
        harness.wait_until(lambda: self.count(pattern) >= count, timeout,
                           "%d x %r in xsm's log" % (count, pattern))

    def wait_registered(self, clients, timeout=20.0):
        """Waits until that many programs have registered and answered the
        save xsm asks of every new one."""
        self.wait_log(REGISTERED, clients, timeout)
        self.wait_log(SAVE_DONE, clients, timeout)

    # xsm's window, as a user works it

    def _buttons(self, window):
        """The child windows of a window's form, in rows from the top: [(x, y, w, h)]
        on the screen."""
        out = self.session.run("xwininfo", "-id", str(window.id), "-tree").stdout
        found = []
        for line in out.splitlines():
            match = re.search(r"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
            if match and line.startswith(" " * 8):
                w, h, x, y = (int(v) for v in match.groups())
                found.append((x, y, w, h))
        return sorted(found, key=lambda b: (b[1], b[0]))

    def _click(self, button):
        x, y, w, h = button
        self.session.click(x + w // 2, y + h // 2)

    def _main_buttons(self):
        buttons = self._buttons(self.window)
        harness.check(len(buttons) == 4, "xsm's window has %d buttons, not 4" % len(buttons))
        return dict(zip(("Client List", "Session Log", "Checkpoint", "Shutdown"), buttons))

    def _save_dialog(self, title, interact):
        dialog = self.session.wait_for_window(title)
        harness.wait_until(lambda: any(dialog.frame_extents()), 10, "the %s dialog's frame" % title)
        parts = harness.wait_until(lambda: len(self._buttons(dialog)) == 13 and self._buttons(dialog),
                                   10, "the %s dialog's controls" % title)
        name, styles, ok = parts[1], parts[7:10], parts[10]
        if not self._named:
            # The first save names the session; later ones keep the name.
            self._click(name)
            self.session.type("zunpako")
            self._named = True
        # The style chosen already is left alone: a click on it would choose none.
        if interact != "Any":
            self._click(styles[INTERACT_STYLES.index(interact)])
        self._click(ok)

    def checkpoint(self, interact="Any"):
        """Checkpoint: a save without shutdown."""
        self._click(self._main_buttons()["Checkpoint"])
        self._save_dialog("Checkpoint", interact)

    def _shutdown_menu(self, entry):
        x, y, w, h = self._main_buttons()["Shutdown"]
        before = set(self._root_children())
        # A menu button: press, move to the entry, release there.
        self.session.mouse_move(x + w // 2, y + h // 2)
        self.session.mouse_down()
        try:
            menu = harness.wait_until(lambda: [c for c in self._root_children() if c not in before
                                               and c[3] > 2 * h - 10], 10, "xsm's Shutdown menu")[0]
            mx, my, mw, mh = menu
            row = mh // 2
            self.session.mouse_move(mx + mw // 2, my + row * entry + row // 2)
        finally:
            self.session.mouse_up()

    def _root_children(self):
        out = self.session.run("xwininfo", "-root", "-children").stdout
        found = []
        for line in out.splitlines():
            match = re.search(r"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+-?\d+\+-?\d+\s*$", line)
            if match:
                w, h, x, y = (int(v) for v in match.groups())
                if w > 1 and h > 1:
                    found.append((x, y, w, h))
        return found

    def shutdown(self, interact="Any"):
        """Shutdown > With Checkpoint: a save with shutdown, then DIE unless refused."""
        self._shutdown_menu(0)
        self._save_dialog("Shutdown", interact)

    def shutdown_immediately(self):
        """Shutdown > Immediately: DIE alone, no save first."""
        self._shutdown_menu(1)

    def kill(self):
        """The session manager dies at once."""
        if self.running():
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()

    def close(self):
        harness.stop(self.process)


def main(test):
    """harness.main(test), where xsm that cannot start skips the test (77)."""
    if shutil.which("xsm") is None:
        print("SKIP: xsm is not installed (package x11-session-utils)")
        sys.exit(77)

    def guarded(session, executable):
        try:
            test(session, executable)
        except XsmUnavailable as reason:
            print("SKIP: xsm did not start: %s" % reason)
            sys.stdout.flush()
            raise SystemExit(77)

    harness.main(guarded)

"""The accessibility bus (AT-SPI) of one test, and what screen readers see on it.

AccessibilityBus.start() brings up a session bus of the test's own
(dbus-run-session) and asks it for the accessibility bus's address, which
starts at-spi-bus-launcher there as on a desktop (one launcher: a second one
would take over the first one's socket); at-spi2-registryd comes up on the
accessibility bus when it is first asked. app_env() is what the program
needs to join it (Qt's bridge switched on, QT_LINUX_ACCESSIBILITY_ALWAYS_ON);
the test itself joins through pyatspi, Debian's python3-pyatspi, which only
the system's /usr/bin/python3 sees. When the bus cannot start or pyatspi
cannot be imported, start() raises Unavailable (a harness.TestSkipped) with
the reason, and the test is skipped with it (exit code 77).

    def test(session, exe, bus):
        app = session.start_app(exe, env=bus.app_env())
        root = bus.application(app)           # the program's accessible root
        window = atspi.find(root, "frame")    # by role name, optionally name=
        atspi.do_action(atspi.find(window, "push button", name="Exit"), "Press")

    if __name__ == "__main__":
        atspi.main(test)                      # harness.main with the bus around it

Everything of the bus runs in one process group, which close() ends.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from tests.support import harness

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class Unavailable(harness.TestSkipped):
    """The accessibility bus cannot be had here; the message says why."""


class AccessibilityBus:
    def __init__(self, folder, process, session_address, a11y_address):
        self.folder = folder
        self.process = process
        self.session_address = session_address
        self.a11y_address = a11y_address
        self.pyatspi = None

    @classmethod
    def start(cls, timeout=30.0):
        for tool in ("dbus-run-session", "dbus-send"):
            if not shutil.which(tool):
                raise Unavailable("%s is not installed (package dbus)" % tool)
        if not os.access(LAUNCHER, os.X_OK):
            raise Unavailable("%s is not installed (package at-spi2-core)" % LAUNCHER)
        folder = tempfile.mkdtemp(prefix="zunpako-atspi-")
        runtime = os.path.join(folder, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        # The program finds the bus through the session bus, as on a desktop.
        # Announced on an X display (the root window's AT_SPI_BUS) or in
        # AT_SPI_BUS_ADDRESS, Qt 6.4's bridge connects to it before it listens
        # for the connection and never joins.
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(name, None)
        process = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c", 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec sleep infinity'],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=open(os.path.join(folder, "bus.log"), "wb"), start_new_session=True)
        bus = cls(folder, process, None, None)
        try:
            bus.session_address = process.stdout.readline().decode().strip()
            if not bus.session_address:
                raise Unavailable("dbus-run-session started no session bus: %s" % bus.log())
            bus.a11y_address = bus._wait_for_a11y_address(timeout)
            bus._import_pyatspi()
        except BaseException:
            bus.close()
            raise
        return bus

    def _wait_for_a11y_address(self, timeout):
        deadline = time.monotonic() + timeout
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.session_address)
        while True:
            if self.process.poll() is not None:
                raise Unavailable("at-spi-bus-launcher ended (%s): %s" % (self.process.returncode, self.log()))
            result = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                                     "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                                    env=env, capture_output=True, text=True, timeout=timeout)
            address = result.stdout.strip()
            if result.returncode == 0 and address:
                return address
            if time.monotonic() > deadline:
                raise Unavailable("no accessibility bus within %.0f s: %s %s"
                                  % (timeout, result.stderr.strip(), self.log()))
            time.sleep(0.1)

    def _import_pyatspi(self):
        # libatspi finds the bus by these when it first connects; the test's
        # programs must not inherit the second (app_env).
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.session_address
        os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        try:
            import pyatspi
        except ImportError as error:
            raise Unavailable("pyatspi cannot be imported by %s (%s); it is Debian's python3-pyatspi, "
                              "for /usr/bin/python3" % (sys.executable, error))
        self.pyatspi = pyatspi

    def log(self):
        try:
            with open(os.path.join(self.folder, "bus.log"), "rb") as f:
                return f.read().decode("utf-8", "replace").strip()[-2000:]
        except OSError:
            return ""

    def app_env(self):
        """The environment that puts a program on this bus."""
        return {
            "DBUS_SESSION_BUS_ADDRESS": self.session_address,
            "AT_SPI_BUS_ADDRESS": None,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "NO_AT_BRIDGE": None,
        }

    def application(self, app, timeout=20.0):
        """The accessible root of a program started by the harness, once its
        main window is on the bus."""
        def found():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.get_process_id() == app.process.pid and child.childCount:
                    return child
            return None
        return harness.wait_until(found, timeout, "the program's accessible tree on the accessibility bus")

    def close(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        # The accessibility bus's own daemon and the registry share the group.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def key_binding(accessible):
    """The key binding of the accessible's first action, "" without one."""
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return ""
    return action.getKeyBinding(0) if action.nActions else ""


def describe(accessible, depth=0):
    """The tree below an accessible, one line each: role, name, description,
    key binding."""
    line = "  " * depth + "%s %r" % (accessible.getRoleName(), accessible.name)
    if accessible.description:
        line += " (%s)" % accessible.description
    binding = key_binding(accessible)
    if binding:
        line += " [%s]" % binding
    return "\n".join([line] + [describe(child, depth + 1) for child in children(accessible)])


def find_all(accessible, role, name=None):
    """Every descendant with that role name (and name, if given), in tree order."""
    found = []
    for child in children(accessible):
        if child.getRoleName() == role and (name is None or child.name == name):
            found.append(child)
        found.extend(find_all(child, role, name))
    return found


def find(accessible, role, name=None):
    """The first descendant with that role name (and name); None without one."""
    found = find_all(accessible, role, name)
    return found[0] if found else None


def is_checked(accessible):
    import pyatspi  # imported by AccessibilityBus.start, once the bus is known
    return accessible.getState().contains(pyatspi.STATE_CHECKED)


def do_action(accessible, action_name):
    """Runs the named action as a screen reader does; returns the seconds the
    call took. An error of the bus (no reply) raises."""
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if action_name not in names:
        raise harness.TestFailure("%s %r has no action %r, only %s" % (accessible.getRoleName(), accessible.name,
                                                            action_name, names))
    started = time.monotonic()
    done = action.doAction(names.index(action_name))
    took = time.monotonic() - started
    if not done:
        raise harness.TestFailure("the %r action of %r was refused" % (action_name, accessible.name))
    return took



def main(test):
    """harness.main for a test that reads the accessibility bus: runs
    test(session, executable, bus) with a bus of its own, or
    skips it (exit code 77) with the reason the bus cannot be had."""
    def with_bus(session, executable):
        bus = AccessibilityBus.start()
        try:
            test(session, executable, bus)
        finally:
            bus.close()
    harness.main(with_bus, name=os.path.splitext(os.path.basename(sys.argv[0]))[0])

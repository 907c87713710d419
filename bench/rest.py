"""The brush at rest, and the brush over a display that is far away.

    python3 -m bench.rest --build DIR [--seconds 30] [--remote-seconds 10]
                          [--zunpako EXE] [--minimal EXE] [--tickrate EXE]

run.py takes its rows from here; run alone it prints them as JSON, which is
how a figure is measured before and after a change (--zunpako and --tickrate
name other builds of the same programs).

At rest (and at rest on Wayland, in weston with QT_QPA_PLATFORM=wayland):
the program and the minimal Qt window run side by side on one Xvfb
with openbox for the same seconds, nothing pressed, the cursor resting on the
program's paper and then elsewhere on the screen, and then moving elsewhere
as a mouse moves it (XTest, 100 moves a second: the X server reports these
as device motion, unlike the warps of xdotool mousemove); each gets the CPU
time it took (utime + stime from /proc/PID/stat, as a share of one core) and
its wake-ups (voluntary context switches of all its threads, from
/proc/PID/task/*/status) per second.

Far away: TickRate, the brush timer with the button held, talks to an Xvfb
listening on TCP through a relay on this machine that holds every chunk
for 10 ms in each direction (as `ssh -X` to a nearby host would), and once
more through the same relay without delay.
"""

import argparse
import collections
import json
import os
import socket
import subprocess
import sys
import threading
import time

from tests.e2e import wayland
from tests.support import harness
from tests.support import xclient

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class DelayRelay:
    """A TCP relay on 127.0.0.1 in front of an X server's port: every chunk
    read from one side is written to the other `delay` seconds later, in
    order. It listens on 6000 + display, so DISPLAY=127.0.0.1:display
    reaches the server through it."""

    def __init__(self, target_port, delay):
        self.target_port = target_port
        self.delay = delay
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        for display in range(200, 400):
            try:
                self.listener.bind(("127.0.0.1", 6000 + display))
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free port for the relay")
        self.display = display
        self.listener.listen(16)
        self.closing = False
        threading.Thread(target=self._accept, daemon=True).start()

    def close(self):
        self.closing = True
        self.listener.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _accept(self):
        while not self.closing:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(("127.0.0.1", self.target_port))
            for a, b in ((client, server), (server, client)):
                a.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                self._pump(a, b)

    def _pump(self, source, sink):
        chunks = collections.deque()
        ready = threading.Condition()

        def read():
            while True:
                try:
                    data = source.recv(65536)
                except OSError:
                    data = b""
                with ready:
                    chunks.append((time.monotonic() + self.delay, data))
                    ready.notify()
                if not data:
                    return

        def write():
            while True:
                with ready:
                    while not chunks:
                        ready.wait()
                    due, data = chunks.popleft()
                wait = due - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
                try:
                    if not data:
                        sink.shutdown(socket.SHUT_WR)
                        return
                    sink.sendall(data)
                except OSError:
                    return

        threading.Thread(target=read, daemon=True).start()
        threading.Thread(target=write, daemon=True).start()


def usage(pid):
    """(CPU seconds so far, voluntary context switches of all threads so far)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    switches = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches:"):
                        switches += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return cpu, switches


def at_rest(session, zunpako, minimal, seconds):
    """CPU share (% of a core) and wake-ups per second of the program and of
    the minimal window over the same seconds, with the cursor on the paper,
    elsewhere, and moving elsewhere:
    {"paper": {...}, "elsewhere": {...}, "moving": {...}}."""
    app = session.start_app(zunpako)
    window = app.main_window()
    peer = subprocess.Popen([minimal], env=session.client_env(), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        other = session.wait_for_window("MinimalWindow")
        # Beside the program, not over its paper.
        session.xdotool("windowmove", "--sync", other.id, session.width - 520, 0)
        client = window.client_rect()
        elsewhere = (session.width // 2, session.height - 20)
        spots = {"paper": window.to_screen(client.width // 2, (client.height + harness.PAPER_TOP) // 2),
                 "elsewhere": elsewhere, "moving": elsewhere}
        return measure_spots(session, {"zunpako": app.process.pid, "minimal": peer.pid}, spots, seconds)
    finally:
        harness.stop(peer)
        app.kill()


def measure_spots(session, pids, spots, seconds):
    """For each spot (a point of the session's screen) in turn: the CPU share
    and wake-ups per second of each process over the same seconds, the
    cursor resting there, or for "moving" moving there as a mouse moves it:
    {spot: {name: {"cpu_percent": ..., "wakeups_per_second": ...}}}."""
    results = {}
    for where, (x, y) in spots.items():
        session.xdotool("mousemove", x, y)
        time.sleep(2.0)  # the pointer is there, the brush finishes what the move started
        before = {name: usage(pid) for name, pid in pids.items()}
        start = time.monotonic()
        if where == "moving":
            pointer = xclient.DevicePointer(session.display)
            try:
                step = 0
                while time.monotonic() - start < seconds:
                    pointer.move(x + step % 40, y)
                    step += 1
                    time.sleep(0.01)
            finally:
                pointer.close()
        else:
            time.sleep(seconds)
        span = time.monotonic() - start
        after = {name: usage(pid) for name, pid in pids.items()}
        results[where] = {
            name: {"cpu_percent": 100.0 * (after[name][0] - before[name][0]) / span,
                   "wakeups_per_second": (after[name][1] - before[name][1]) / span}
            for name in before}
    return results


def at_rest_wayland(zunpako, minimal, seconds):
    """at_rest once more on Wayland itself: both programs with
    QT_QPA_PLATFORM=wayland in weston (with its X11 backend on a private
    Xvfb, whose pointer is weston's), "elsewhere" being weston's
    background."""
    with harness.Session() as session:
        weston = session.start_weston()
        env = dict(weston.app_env(), QT_QPA_PLATFORM="wayland", DISPLAY=None)
        peer_env = dict(session.client_env(), WAYLAND_DISPLAY=weston.socket, QT_QPA_PLATFORM="wayland")
        peer_env.pop("DISPLAY")
        # The minimal window first: the program's window comes above it.
        peer = subprocess.Popen([minimal], env=peer_env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(2.0)
            app = session.start_app(zunpako, env=env)
            window = wayland.wait_for_paper(session, app, weston)
            elsewhere = weston.to_session(2, weston.height - 2)
            spots = {"paper": window.to_session(*window.centre()), "elsewhere": elsewhere,
                     "moving": elsewhere}
            return measure_spots(session, {"zunpako": app.process.pid, "minimal": peer.pid}, spots, seconds)
        finally:
            harness.stop(peer)


def tick_rate_through(tickrate, session, delay, seconds):
    """Ticks per second of the brush painting at 344 px with the display
    reached through a relay that holds each chunk `delay` seconds."""
    with DelayRelay(session.tcp_port, delay) as relay:
        env = dict(session.client_env(), DISPLAY="127.0.0.1:%d" % relay.display)
        out = subprocess.run([tickrate, str(seconds)], env=env, capture_output=True, text=True,
                             timeout=seconds + 120)
    if out.returncode != 0:
        raise RuntimeError("TickRate through the relay failed:\n" + out.stderr[-2000:])
    return json.loads(out.stdout.strip().splitlines()[-1])


def far_display(tickrate, seconds):
    """The tick rate 10 ms away each way, and through the same relay without delay."""
    with harness.Session(tcp=True) as session:
        return {"delay_10ms": tick_rate_through(tickrate, session, 0.010, seconds),
                "no_delay": tick_rate_through(tickrate, session, 0.0, seconds)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-release")
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--remote-seconds", type=float, default=10.0)
    parser.add_argument("--zunpako")
    parser.add_argument("--minimal")
    parser.add_argument("--tickrate")
    parser.add_argument("--only", choices=("rest", "wayland", "remote"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    zunpako = args.zunpako or os.path.join(build, "Zunpako")
    minimal = args.minimal or os.path.join(build, "bench", "MinimalWindow")
    tickrate = args.tickrate or os.path.join(build, "bench", "TickRate")
    result = {}
    if args.only in (None, "rest"):
        with harness.Session() as session:
            result["rest"] = at_rest(session, zunpako, minimal, args.seconds)
    if args.only in (None, "wayland"):
        result["rest_wayland"] = at_rest_wayland(zunpako, minimal, args.seconds)
    if args.only in (None, "remote"):
        result["remote"] = far_display(tickrate, args.remote_seconds)
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()

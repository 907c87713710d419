#!/usr/bin/env python3
"""Runs every benchmark of Zunpako and prints one table.

    python3 -m bench.run [--build build-release] [--quick]   (from the repository root)

Each figure is measured beside its floor or peer in the same run on the same
machine, and the table gives their ratio and the goal. Google Benchmark times
what runs inside a process (PaperBench, FilesBench); whole programs (cjpeg,
djpeg, ImageMagick's convert, the start-up of Zunpako and of a minimal Qt
window) are timed from outside. Everything is repeated and the median is
quoted: the machine is shared, so single runs are noisy.

The programs that need a display run under a private Xvfb with openbox,
started through the end-to-end tests' harness. Python standard library only.
"""

import argparse
import datetime
import json
import os
import platform
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench import rest
from tests.support import harness

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# PaperBench needs a 1920 x 1080 paper below the toolbar, inside a frame.
SCREEN = (2560, 1600)
FIRST_PAINT = re.compile(r"first paint at (\d+) ns(?:, paper (\d+)x(\d+))?")
MB = 1024 * 1024


class Row:
    def __init__(self, figure, value, unit, peer, peer_value, goal, met, ratio=None, note=""):
        self.figure, self.value, self.unit = figure, value, unit
        self.peer, self.peer_value = peer, peer_value
        self.goal, self.met, self.note = goal, met, note
        if ratio is None and value is not None and peer_value:
            ratio = value / peer_value
        self.ratio = ratio


def fmt(value, unit):
    if value is None:
        return "–"
    if unit == "s":
        for scale, name in ((1, "s"), (1e-3, "ms"), (1e-6, "µs"), (1e-9, "ns")):
            if abs(value) >= scale or name == "ns":
                shown = value / scale
                return ("%.3g" % shown if shown < 100 else "%.0f" % shown) + " " + name
    if unit == "MB":
        return "%.1f MB" % (value / MB)
    if unit == "/s":
        return "%.2f /s" % value
    if unit == "%":
        return "%.2f %%" % value
    return "%.3g %s" % (value, unit)


UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def google_benchmark(command, env, repetitions, timeout=1800):
    """Runs a Google Benchmark program; returns {run name: median real time in s}."""
    out = subprocess.run(
        command + ["--benchmark_format=json", "--benchmark_repetitions=%d" % repetitions,
                   "--benchmark_report_aggregates_only=true",
                   "--benchmark_enable_random_interleaving=true"],
        env=env, capture_output=True, text=True, timeout=timeout)
    if out.returncode != 0:
        raise RuntimeError("%s failed (%d):\n%s" % (command[0], out.returncode, out.stderr[-3000:]))
    medians = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("error_occurred"):
            raise RuntimeError("%s: %s" % (b["name"], b.get("error_message")))
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        # The name without the iteration and timing suffixes: "Tick/344".
        name = "/".join(p for p in b["run_name"].split("/")
                        if not p.startswith(("iterations:", "min_time:", "manual_time", "real_time")))
        medians[name] = b["real_time"] * UNIT_SECONDS[b["time_unit"]]
    return medians


def median_wall(command, repetitions, env=None, cwd=None):
    """Median wall time of a command, after one untimed run that warms the caches."""
    times = []
    for i in range(repetitions + 1):
        start = time.perf_counter()
        subprocess.run(command, env=env, cwd=cwd, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if i:
            times.append(time.perf_counter() - start)
    return statistics.median(times)


# Pillow's load of a file, timed inside its own process, with the memory
# before it and at the peak. The file is as large as the program takes, far
# above Pillow's guard against decompression bombs, on purpose.
PILLOW_LOAD = r"""
import json, sys, time
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
def status(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
before = status("VmRSS")
start = time.perf_counter()
with open(sys.argv[1], "rb") as f:
    Image.open(f).load()
seconds = time.perf_counter() - start
print(json.dumps({"seconds": seconds, "before": before, "peak": status("VmHWM")}))
"""


# Debian's python3-pil serves the system's Python, which may not be the one
# running this script (a virtual environment, pyenv).
PILLOW_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def json_of(command):
    out = subprocess.run(command, check=True, capture_output=True, text=True, timeout=600)
    return json.loads(out.stdout.strip().splitlines()[-1])


def wall_and_peak(command):
    """Wall time of a whole program and its peak memory (its maximum resident
    set), as GNU time reports it: the resource usage of a child of this
    script would count this script's own memory, copied by the fork."""
    out = subprocess.run(["/usr/bin/time", "-f", "peak %M"] + command, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    peak = int(re.findall(r"^peak (\d+)$", out.stderr, re.M)[-1]) * 1024
    return median_wall(command, 1), peak


def large_loads(files_bench, folder, repetitions):
    """Loads of a 16384 x 16384 24-bit BMP and an 8000 x 6000 JPEG, each in a
    process of its own in place of a 1920 x 1080 paper, by turns with Pillow
    and djpeg on the same files. Medians; the first round warms the caches.
    The files are made here and deleted after."""
    subprocess.run([files_bench, "--write-large=" + folder], check=True)
    bmp, jpg = os.path.join(folder, "large.bmp"), os.path.join(folder, "large.jpg")
    runs = {"bmp": [], "pillow": [], "jpeg": [], "djpeg": []}
    try:
        for i in range(repetitions + 1):
            results = {
                "bmp": json_of([files_bench, "--load-peak=" + bmp, "--format=bmp"]),
                "pillow": json_of([PILLOW_PYTHON, "-c", PILLOW_LOAD, bmp]),
                "jpeg": json_of([files_bench, "--load-peak=" + jpg, "--format=jpeg"]),
            }
            seconds, peak = wall_and_peak(["djpeg", "-dct", "float", "-outfile", os.devnull, jpg])
            results["djpeg"] = {"seconds": seconds, "peak": peak}
            if i:
                for key, result in results.items():
                    runs[key].append(result)
    finally:
        for path in (bmp, jpg):
            if os.path.exists(path):
                os.remove(path)
    medians = {}
    for key, rs in runs.items():
        for field in rs[0]:
            medians[key + "_" + field] = statistics.median(r[field] for r in rs)
        if "paper" in rs[0]:
            medians[key + "_floor"] = statistics.median(r["before"] + r["paper"] for r in rs)
    return medians


def large_rows(large):
    rows = []
    peak, floor = large["bmp_peak"], large["bmp_floor"]
    rows.append(Row("BMP load, 16384×16384 24-bit: peak memory (VmHWM)", peak, "MB",
                    "memory before the load + the new paper", floor, "≤ 1.1×", peak <= 1.1 * floor))
    rows.append(Row("  Pillow, the same file", large["pillow_peak"], "MB", "this program's peak", peak,
                    "report", None))
    rows.append(Row("BMP load, 16384×16384 24-bit: time", large["bmp_seconds"], "s",
                    "Pillow Image.open(f).load()", large["pillow_seconds"], "≤ 1×",
                    large["bmp_seconds"] <= large["pillow_seconds"]))
    peak, floor = large["jpeg_peak"], large["jpeg_floor"]
    rows.append(Row("JPEG load, 8000×6000: peak memory (VmHWM)", peak, "MB",
                    "memory before the load + the new paper", floor, "≤ 1.1×", peak <= 1.1 * floor))
    rows.append(Row("  djpeg -dct float, the same file (no picture kept)", large["djpeg_peak"], "MB",
                    "this program's peak", peak, "report", None))
    rows.append(Row("JPEG load, 8000×6000: time", large["jpeg_seconds"], "s", "djpeg -dct float",
                    large["djpeg_seconds"], "≤ 1.15×", large["jpeg_seconds"] <= 1.15 * large["djpeg_seconds"]))
    return rows


def vm_rss(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmRSS for %d" % pid)


def start_and_idle(executable, arguments, env, idle_seconds, timeout=30.0):
    """Starts a copy of the executable in a fresh folder (so no settings file
    is read); returns (seconds to the first painted paper, resident bytes
    after idling, paper bytes or 0)."""
    folder = tempfile.mkdtemp(prefix="bench-start-")
    try:
        exe = os.path.join(folder, os.path.basename(executable))
        shutil.copy2(executable, exe)
        start = time.monotonic_ns()
        process = subprocess.Popen([exe] + arguments, cwd=folder, env=dict(env, ZUNPAKO_REPORT_FIRST_PAINT="1"),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        try:
            painted, paper, text = None, 0, b""
            deadline = time.monotonic() + timeout
            while painted is None:
                if time.monotonic() > deadline or process.poll() is not None:
                    raise RuntimeError("%s never painted:\n%s" % (executable, text.decode(errors="replace")))
                ready, _, _ = select.select([process.stderr], [], [], 0.5)
                if ready:
                    text += os.read(process.stderr.fileno(), 4096)
                    match = FIRST_PAINT.search(text.decode(errors="replace"))
                    if match:
                        painted = int(match.group(1))
                        if match.group(2):
                            paper = int(match.group(2)) * int(match.group(3)) * 4
            time.sleep(idle_seconds)
            return (painted - start) / 1e9, vm_rss(process.pid), paper
        finally:
            harness.stop(process)
            process.stderr.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def startup(session, zunpako, minimal, repetitions):
    """Start-up and idle memory of the program and of the minimal window (also
    drawing a line of text), run by turns so that all see the same load."""
    env = session.client_env()
    programs = (("minimal", minimal, []), ("text", minimal, ["--text"]), ("zunpako", zunpako, []))
    runs = {key: [] for key, _, _ in programs}
    for i in range(repetitions + 1):
        for key, exe, arguments in programs:
            result = start_and_idle(exe, arguments, env, idle_seconds=1.0)
            if i:  # the first round only warms the caches
                runs[key].append(result)
    med = lambda key, i: statistics.median(r[i] for r in runs[key])  # noqa: E731
    return {"zunpako_start": med("zunpako", 0), "minimal_start": med("minimal", 0),
            "text_start": med("text", 0),
            "zunpako_rss": med("zunpako", 1), "minimal_rss": med("minimal", 1),
            "paper_bytes": runs["zunpako"][0][2]}


def tick_rate(session, executable, seconds, repetitions):
    """The brush painting at 344 px, and by turns the same timer with the
    button up (almost no work per tick): how punctual the machine lets a
    timer be at all. Medians over the runs of each."""
    runs = {"painting": [], "idle": []}
    for _ in range(repetitions):
        for mode in runs:
            out = subprocess.run([executable, str(seconds)] + (["idle"] if mode == "idle" else []),
                                 env=session.client_env(), capture_output=True, text=True,
                                 timeout=seconds + 60)
            if out.returncode != 0:
                raise RuntimeError("TickRate failed:\n" + out.stderr[-2000:])
            runs[mode].append(json.loads(out.stdout.strip().splitlines()[-1]))
    return {mode: {key: statistics.median(r[key] for r in rs) for key in ("ticks_per_second", "p99_ms", "p50_ms")}
            for mode, rs in runs.items()}


def rest_rows(at_rest, far, at_rest_wayland):
    """The program at rest beside the minimal window, on X11 and on Wayland
    itself, and the tick rate with the display 10 ms away."""
    rows = []
    spots = (("paper", "cursor on the paper"), ("elsewhere", "cursor elsewhere"),
             ("moving", "pointer moving elsewhere"))
    measured = [(at_rest, where, label) for where, label in spots]
    measured += [(at_rest_wayland, where, "on Wayland, " + label) for where, label in spots]
    for results, where, label in measured:
        ours, peer = results[where]["zunpako"], results[where]["minimal"]
        rows.append(Row("CPU at rest, %s" % label, ours["cpu_percent"], "%",
                        "minimal Qt window", peer["cpu_percent"], "≤ peer + 0.1 %",
                        ours["cpu_percent"] <= peer["cpu_percent"] + 0.1,
                        ratio="%+.2f %%" % (ours["cpu_percent"] - peer["cpu_percent"])))
        rows.append(Row("wake-ups per second at rest, %s" % label, ours["wakeups_per_second"], "/s",
                        "minimal Qt window", peer["wakeups_per_second"], "≤ peer + 1",
                        ours["wakeups_per_second"] <= peer["wakeups_per_second"] + 1,
                        ratio="%+.2f" % (ours["wakeups_per_second"] - peer["wakeups_per_second"])))
    slow, direct = far["delay_10ms"]["ticks_per_second"], far["no_delay"]["ticks_per_second"]
    rows.append(Row("tick rate, display 10 ms away each way", slow, "/s", "64 ticks per second", 64.0,
                    "64 ± 1", abs(slow - 64) <= 1))
    rows.append(Row("  the same relay without delay", direct, "/s", "64 ticks per second", 64.0,
                    "report", None))
    return rows


# FilesBench's settings files by their index, in the table's order: the CRLF
# file beside the LF one.
SETTINGS_FILES = ((0, "[SYSTEM] + 20 MB of blank lines"), (2, "[SYSTEM] + 20 MB of CRLF blank lines"),
                  (1, "2 million 100-byte lines in [SYSTEM]"))


def settings_memory(command):
    """FilesBench --settings-memory: {(file, "read"|"write"|"plain"): peak growth in bytes}."""
    out = subprocess.run(command, capture_output=True, text=True, check=True, timeout=1800).stdout
    found = {}
    for line in out.splitlines():
        index, *pairs = line.split()
        for what, kib in zip(pairs[0::2], pairs[1::2]):
            found[(int(index), what)] = int(kib) * 1024
    return found


def settings_rows(files, memory):
    rows = []
    for i, name in SETTINGS_FILES:
        read, plain = files["SettingsRead/%d" % i], files["SettingsPlainRead/%d" % i]
        rows.append(Row("settings read at start, %s" % name, read, "s", "plain read, 64 KiB buffer", plain,
                        "≤ 3×", read <= 3 * plain))
        write, copy = files["SettingsWrite/%d" % i], files["SettingsPlainCopy/%d" % i]
        rows.append(Row("settings write at Exit, %s" % name, write, "s",
                        "plain copy + fsync + rename", copy, "≤ 2×", write <= 2 * copy))
        for what in ("read", "write"):
            grown, floor = memory[(i, what)], memory[(i, "plain")]
            rows.append(Row("  peak memory of the %s" % what, grown, "MB", "the plain read's", floor,
                            "≤ +1 MB", grown <= floor + MB, ratio="%+.1f MB" % ((grown - floor) / MB)))
    return rows


def wayland_repaints(paper_bench, repetitions):
    """PaperBench's repaints natively on Wayland: QT_QPA_PLATFORM=wayland in
    weston (its X11 backend on a private Xvfb as large as the X11 run's
    screen), where the paper is drawn into a buffer with alpha."""
    with harness.Session(width=SCREEN[0], height=SCREEN[1]) as session:
        weston = session.start_weston()
        env = dict(session.client_env(), WAYLAND_DISPLAY=weston.socket, QT_QPA_PLATFORM="wayland",
                   XDG_RUNTIME_DIR=weston.runtime)
        env.pop("DISPLAY")
        return google_benchmark([paper_bench, "--benchmark_filter=^(Repaint|WholeRepaint)"], env, repetitions)


def rows_for(paper, paper16, paper_wayland, files, tools, rate, start):
    rows = []
    for size in (2, 64, 344):
        tick, floor = paper["Tick/%d" % size], paper["MemsetRows/%d" % size]
        rows.append(Row("one tick, brush %d px, 1920×1080 paper" % size, tick, "s",
                        "memset of the disc's rows", floor, "≤ 2×", tick <= 2 * floor))
    for size in (2, 64, 344):
        rows.append(Row("  of which the stamp alone, %d px" % size, paper["StampOnly/%d" % size], "s",
                        "memset of the disc's rows", paper["MemsetRows/%d" % size], "report", None))
    rows.append(Row("  a cursor query (X round trip), made only after the pointer moved",
                    paper["CursorQuery"], "s", "", None, "report", None))
    for size in (2, 64, 344):
        value, whole = paper["Repaint/%d" % size], paper["WholeRepaint"]
        rows.append(Row("repaint after one stamp, %d px" % size, value, "s",
                        "repaint of the whole paper", whole, "well below 1×", value <= 0.5 * whole))
    # On Wayland the buffer has alpha, and the paper's fourth byte (0) must
    # not show through: what making the repaint opaque costs there.
    for size in (2, 64, 344):
        value, x11 = paper_wayland["Repaint/%d" % size], paper["Repaint/%d" % size]
        rows.append(Row("repaint after one stamp, %d px, Wayland (weston)" % size, value, "s",
                        "the same on X11", x11, "≤ 1.2×", value <= 1.2 * x11))
    value, x11 = paper_wayland["WholeRepaint"], paper["WholeRepaint"]
    rows.append(Row("repaint of the whole paper, Wayland (weston)", value, "s", "the same on X11", x11,
                    "≤ 1.2×", value <= 1.2 * x11))
    # A 16-bit screen gives a 16-bit paper: the stamp writes two bytes a
    # pixel and the repaint converts the stamp's rectangle for the screen.
    rows.append(Row("one tick, brush 344 px, 16-bit screen and paper", paper16["Tick/344"], "s",
                    "the same on the usual screen", paper["Tick/344"], "≤ 1.5×",
                    paper16["Tick/344"] <= 1.5 * paper["Tick/344"]))
    rows.append(Row("repaint after one stamp, 344 px, 16-bit screen", paper16["Repaint/344"], "s",
                    "the same on the usual screen", paper["Repaint/344"], "report", None))
    painting, idle = rate["painting"], rate["idle"]
    rows.append(Row("tick rate, 344 px brush painting, Xvfb", painting["ticks_per_second"], "/s",
                    "64 ticks per second", 64.0, "64 ± 1", abs(painting["ticks_per_second"] - 64) <= 1))
    rows.append(Row("  99th-percentile tick interval", painting["p99_ms"] / 1e3, "s",
                    "1/64 s", 1 / 64, "≤ 17.5 ms", painting["p99_ms"] <= 17.5))
    rows.append(Row("  the same with the brush idle (timer alone)", idle["p99_ms"] / 1e3, "s",
                    "painting, above", painting["p99_ms"] / 1e3, "report", None))
    save_load, floor = files["BmpSaveThenLoad"], files["BmpFloorWriteThenRead"]
    rows.append(Row("BMP save, then load, 4000×3000 32-bit", save_load, "s",
                    "write + fsync, then read, same bytes", floor, "≤ 2×", save_load <= 2 * floor))
    rows.append(Row("JPEG save, quality 90, float DCT", files["JpegSave"], "s",
                    "cjpeg -quality 90 -dct float", tools["cjpeg"], "≤ 1.15×",
                    files["JpegSave"] <= 1.15 * tools["cjpeg"]))
    rows.append(Row("JPEG load", files["JpegLoad"], "s", "djpeg -dct float", tools["djpeg"], "≤ 1.15×",
                    files["JpegLoad"] <= 1.15 * tools["djpeg"]))
    rows.append(Row("JPEG save", files["JpegSave"], "s", "ImageMagick convert", tools["convert_save"],
                    "report", None))
    rows.append(Row("JPEG load", files["JpegLoad"], "s", "ImageMagick convert", tools["convert_load"],
                    "report", None))
    rows.append(Row("start-up to the first painted paper", start["zunpako_start"], "s",
                    "minimal Qt 6 window", start["minimal_start"], "≤ 1.3×",
                    start["zunpako_start"] <= 1.3 * start["minimal_start"]))
    rows.append(Row("  the same", start["zunpako_start"], "s", "minimal window drawing a line of text",
                    start["text_start"], "report", None))
    floor = start["minimal_rss"] + start["paper_bytes"]
    extra = start["zunpako_rss"] - floor
    rows.append(Row("memory after start-up, idle (VmRSS)", start["zunpako_rss"], "MB",
                    "minimal window + paper (%s)" % fmt(start["paper_bytes"], "MB"), floor, "≤ +10 MB",
                    extra <= 10 * MB, ratio="%+.1f MB" % (extra / MB)))
    return rows


def print_table(rows):
    header = ("figure", "value", "floor or peer", "peer value", "ratio", "goal", "met?")
    cells = []
    for r in rows:
        ratio = r.ratio if isinstance(r.ratio, str) else ("–" if r.ratio is None else "%.2f×" % r.ratio)
        met = "–" if r.met is None else ("yes" if r.met else "**no**")
        cells.append((r.figure, fmt(r.value, r.unit), r.peer or "–", fmt(r.peer_value, r.unit) if r.peer else "–",
                      ratio, r.goal, met))
    widths = [max(len(c[i]) for c in cells + [header]) for i in range(len(header))]
    line = lambda c: "| " + " | ".join(s.ljust(w) for s, w in zip(c, widths)) + " |"  # noqa: E731
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for c in cells:
        print(line(c))


def machine():
    """The processor as /proc/cpuinfo names it, with its family, model and
    stepping (a virtual machine's model name may say only "AMD EPYC"), its
    clock and cache; the system; the load average."""
    fields = {}
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if not line.strip():
                    break  # the first processor is enough
                key, _, value = line.partition(":")
                fields[key.strip()] = value.strip()
    except OSError:
        pass
    model = fields.get("model name", "unknown CPU")
    if "cpu family" in fields:
        model += " (family %s, model %s, stepping %s, %s MHz, %s cache)" % (
            fields.get("cpu family"), fields.get("model", "?"), fields.get("stepping", "?"),
            fields.get("cpu MHz", "?").split(".")[0], fields.get("cache size", "?"))
    try:
        with open("/proc/loadavg") as f:
            load = f.read().split()[0]
    except OSError:
        load = "?"
    return "%s, %d cores (nproc), %s, load average %s at the start" % (
        model, os.cpu_count() or 0, platform.platform(terse=True), load)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build-release"),
                        help="a Release build folder (default: build-release)")
    parser.add_argument("--quick", action="store_true", help="fewer repetitions, a 3 s tick run")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    exe = lambda *p: os.path.join(build, *p)  # noqa: E731
    reps = 3 if args.quick else 5
    for tool in ("cjpeg", "djpeg", "convert", "Xvfb", "openbox", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit("bench: %s is missing (scripts/setup installs it)" % tool)
    if not os.path.exists("/usr/bin/time"):
        sys.exit("bench: GNU time (/usr/bin/time) is missing (scripts/setup installs it)")
    if subprocess.run([PILLOW_PYTHON, "-c", "import PIL"], capture_output=True).returncode != 0:
        sys.exit("bench: Pillow (python3-pil) is missing (scripts/setup installs it)")

    stamp = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    about = machine()
    # The files go to the build folder: a real disk, as a saved picture would.
    work = tempfile.mkdtemp(prefix="bench-files-", dir=build)
    try:
        log = lambda text: print("bench: " + text, file=sys.stderr, flush=True)  # noqa: E731
        log("files (FilesBench)")
        files = google_benchmark([exe("bench", "FilesBench"), "--dir=" + work], None, reps)
        subprocess.run([exe("bench", "FilesBench"), "--write-inputs=" + work], check=True)
        memory = settings_memory([exe("bench", "FilesBench"), "--settings-memory=" + work])
        ppm, jpg = os.path.join(work, "paper.ppm"), os.path.join(work, "paper.jpg")
        out_jpg = os.path.join(work, "tool.jpg")
        log("cjpeg, djpeg, convert")
        tools = {
            "cjpeg": median_wall(["cjpeg", "-quality", "90", "-dct", "float", "-outfile", out_jpg, ppm], reps),
            # Decoding only, as a load into memory: the pixels go nowhere.
            "djpeg": median_wall(["djpeg", "-dct", "float", "-outfile", os.devnull, jpg], reps),
            "convert_save": median_wall(["convert", ppm, "-quality", "90", "-define", "jpeg:dct-method=float",
                                         out_jpg], reps),
            "convert_load": median_wall(["convert", "-define", "jpeg:dct-method=float", jpg, "null:"], reps),
        }
        log("large BMP and JPEG loads beside Pillow and djpeg (FilesBench --load-peak)")
        large = large_loads(exe("bench", "FilesBench"), work, 1 if args.quick else 3)
        with harness.Session(width=SCREEN[0], height=SCREEN[1]) as session:
            log("tick and repaint (PaperBench)")
            paper = google_benchmark([exe("bench", "PaperBench")], session.client_env(), reps)
            seconds = 3 if args.quick else 10
            log("tick rate for %d s (TickRate)" % seconds)
            rate = tick_rate(session, exe("bench", "TickRate"), seconds, 1 if args.quick else 3)
            log("start-up and memory (Zunpako, MinimalWindow)")
            start = startup(session, exe("Zunpako"), exe("bench", "MinimalWindow"), 2 * reps + 1)
            rest_seconds = 5 if args.quick else 30
            log("at rest beside the minimal window, %d s each" % rest_seconds)
            at_rest = rest.at_rest(session, exe("Zunpako"), exe("bench", "MinimalWindow"), rest_seconds)
        log("repaints natively on Wayland (PaperBench in weston)")
        paper_wayland = wayland_repaints(exe("bench", "PaperBench"), reps)
        log("at rest on Wayland (weston) beside the minimal window, %d s each" % rest_seconds)
        at_rest_wayland = rest.at_rest_wayland(exe("Zunpako"), exe("bench", "MinimalWindow"), rest_seconds)
        with harness.Session(width=SCREEN[0], height=SCREEN[1], depth=16) as session:
            log("tick and repaint on a 16-bit screen (PaperBench)")
            paper16 = google_benchmark([exe("bench", "PaperBench"), "--benchmark_filter=^(Tick|Repaint)/344"],
                                       session.client_env(), reps)
        log("tick rate with the display 10 ms away (TickRate through a relay)")
        far = rest.far_display(exe("bench", "TickRate"), seconds)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("Zunpako benchmarks, %s" % stamp)
    print("Machine: %s" % about)
    print("Medians of %d runs (tick rate: %d runs of %d s; at rest: one run of %d s; the display 10 ms "
          "away: one run of %d s).\n" % (reps, 1 if args.quick else 3, seconds, rest_seconds, seconds))
    print_table(rows_for(paper, paper16, paper_wayland, files, tools, rate, start) + large_rows(large)
                + settings_rows(files, memory) + rest_rows(at_rest, far, at_rest_wayland))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Runs the libFuzzer targets and prints a summary per target.

    run.py --build BUILD_DIR [--seconds N] [--cpu-minutes M] [--parallel N] [target ...]

Each target runs for N seconds (or, with --cpu-minutes, in spells of N
seconds until it has spent M minutes of processor time) from its corpus (BUILD_DIR/corpus/<target>,
kept between runs) and its seeds (BUILD_DIR/seeds/<target>), with its
dictionary, under the readers' limits: no allocation beyond the pixel cap
plus a fixed slack, no input taking more than a second. Findings land in
BUILD_DIR/findings/. The exit status is 1 when any target found something.
"""
import argparse
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys

TARGETS = ["bmp", "jpeg", "profile", "version"]
HERE = pathlib.Path(__file__).resolve().parent

# The largest picture is 16384 x 16384 pixels of 4 bytes: 1 GiB. What a
# reader holds beyond that is the fixed slack.
PIXEL_CAP_MB = 16384 * 16384 * 4 // (1024 * 1024)
SLACK_MB = 256
MEMORY_LIMIT_MB = PIXEL_CAP_MB + SLACK_MB
TIMEOUT_SECONDS = 1

SANITIZER_ENV = {
    "ASAN_OPTIONS": "detect_leaks=1:allocator_may_return_null=1:abort_on_error=0",
    "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
}
FINDING_PREFIXES = ("crash-", "leak-", "timeout-", "oom-", "slow-unit-")


def run_target(build, name, seconds):
    binary = build / f"fuzz_{name}"
    corpus = build / "corpus" / name
    seeds = build / "seeds" / name
    findings = build / "findings"
    log = build / "logs" / f"{name}.log"
    for d in (corpus, findings, log.parent):
        d.mkdir(parents=True, exist_ok=True)
    before = {p.name for p in findings.iterdir()}
    command = [
        str(binary), str(corpus), str(seeds),
        f"-dict={HERE / (name + '.dict')}",
        f"-max_total_time={seconds}",
        f"-timeout={TIMEOUT_SECONDS}",
        f"-rss_limit_mb={MEMORY_LIMIT_MB}",
        f"-malloc_limit_mb={MEMORY_LIMIT_MB}",
        f"-artifact_prefix={findings}/{name}-",
        "-print_final_stats=1",
        "-close_fd_mask=1",
    ]
    env = dict(os.environ, **SANITIZER_ENV)
    with open(log, "wb") as out:
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env)
        _, status, usage = os.wait4(process.pid, 0)
    text = log.read_text(errors="replace")
    execs = re.findall(r"stat::number_of_executed_units:\s*(\d+)", text)
    progress = re.findall(r"cov: (\d+) ft: (\d+) corp: (\d+)", text)
    new = sorted(p.name for p in findings.iterdir() if p.name not in before and p.name.startswith(FINDING_PREFIXES))
    return {
        "name": name,
        "status": os.waitstatus_to_exitcode(status),
        "cpu_minutes": (usage.ru_utime + usage.ru_stime) / 60,
        "execs": int(execs[-1]) if execs else 0,
        "cov": progress[-1] if progress else ("?", "?", "?"),
        "findings": new,
        "log": log,
    }


def run_for_cpu(build, name, seconds, cpu_minutes):
    """Runs spell after spell until the target has had cpu_minutes of
    processor time, however busy the machine is; stops at a finding."""
    total = None
    while total is None or (total["cpu_minutes"] < cpu_minutes and not total["findings"] and total["status"] == 0):
        spell = run_target(build, name, seconds)
        if total is None:
            total = spell
        else:
            spell["cpu_minutes"] += total["cpu_minutes"]
            spell["execs"] += total["execs"]
            total = spell
    return total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=pathlib.Path, required=True)
    parser.add_argument("--seconds", type=int, default=300)
    parser.add_argument("--cpu-minutes", type=float, default=0)
    parser.add_argument("--parallel", type=int, default=1)
    parser.add_argument("targets", nargs="*", default=TARGETS)
    args = parser.parse_args()
    build = args.build.resolve()

    print(f"fuzz: {', '.join(args.targets)} for {args.seconds} s each, "
          f"limits {MEMORY_LIMIT_MB} MB and {TIMEOUT_SECONDS} s an input", flush=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.parallel) as pool:
        results = list(pool.map(lambda n: run_for_cpu(build, n, args.seconds, args.cpu_minutes), args.targets))

    failed = False
    for r in results:
        cov, ft, corp = r["cov"]
        found = r["findings"]
        # libFuzzer stops at its first finding; a non-zero status without an
        # artifact (a sanitizer report outside an input) counts as well.
        bad = bool(found) or r["status"] != 0
        failed |= bad
        verdict = "crashes: " + ", ".join(found) if found else ("exit status %d" % r["status"] if bad else "no crash")
        print(f"{r['name']:8} {r['cpu_minutes']:6.1f} CPU-min  {r['execs']:>10} execs  "
              f"cov {cov}  ft {ft}  corpus {corp}  {verdict}")
        if bad:
            print(f"         log: {r['log']}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Benchmark of `jizdomat trips` on one big record file against `wc -l` on it.

Usage: bench_trips.py BUILD_DIR [--seconds N] [--rounds R]

The record file (about 200 MB at the default length) comes from the build's
generate_records and is kept in BUILD_DIR/bench-records for later runs. The
cache is warmed first; then the two commands run in turn, R rounds, and the
medians are compared. Peak memory of one `jizdomat trips` run is measured with
/usr/bin/time -v.
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import time


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(cmd, cpu=None):
    """Wall seconds of one run; its CPU seconds (user + system) go to `cpu`."""
    cpu_before = cpu_seconds()
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    if cpu is not None:
        cpu.append(cpu_seconds() - cpu_before)
    return wall


def peak_memory_kb(cmd):
    p = subprocess.run(["/usr/bin/time", "-v", *cmd], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    for line in p.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=int, default=1_100_000, help="length of the generated drive")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()

    jizdomat = os.path.join(args.build, "cli", "jizdomat")
    generator = os.path.join(args.build, "bench", "generator", "generate_records")
    folder = os.path.join(args.build, "bench-records", "s%d" % args.seconds)
    record = os.path.join(folder, "drive.clb")
    if not os.path.exists(record):
        os.makedirs(folder, exist_ok=True)
        subprocess.run([generator, record, "--seconds", str(args.seconds), "--seed", "7"], check=True,
                       stdout=subprocess.DEVNULL)
    size = os.path.getsize(record)

    trips = [jizdomat, "trips", folder]
    wc = ["wc", "-l", record]
    for cmd in (wc, trips):  # warm the cache and check both run
        timed(cmd)
    times = {"wc": [], "trips": []}
    cpu = {"wc": [], "trips": []}
    for _ in range(args.rounds):
        times["wc"].append(timed(wc, cpu["wc"]))
        times["trips"].append(timed(trips, cpu["trips"]))
    wc_s = statistics.median(times["wc"])
    trips_s = statistics.median(times["trips"])
    peak = peak_memory_kb(trips)

    mb = size / 1e6
    print("record file:      %.1f MB (%s)" % (mb, record))
    # The analysis uses every core the process may run on: the ratio depends on them.
    print("cores:            %d" % len(os.sched_getaffinity(0)))
    print("wc -l:            %.3f s median of %d (%.0f MB/s)" % (wc_s, args.rounds, mb / wc_s))
    print("jizdomat trips:   %.3f s median of %d (%.0f MB/s)" % (trips_s, args.rounds, mb / trips_s))
    print("ratio:            %.2f x wc -l (target at most 4)" % (trips_s / wc_s))
    print("CPU time (median): wc -l %.3f s, jizdomat trips %.3f s"
          % (statistics.median(cpu["wc"]), statistics.median(cpu["trips"])))
    print("peak memory:      %s kB (target at most 16 MB, 15625 kB)" % peak)
    return 0 if trips_s / wc_s <= 4 and peak is not None and peak * 1024 <= 16e6 else 1


if __name__ == "__main__":
    sys.exit(main())

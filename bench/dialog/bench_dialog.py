#!/usr/bin/python3
"""Benchmark of the dialog as its user meets it: how long JizdomatMini takes
from its start to its first painted window, and how long a Load of a year's
folder takes in it, each beside its floor in the same rounds.

Usage: bench_dialog.py BUILD_DIR --places FILE [--rounds N] [--load-rounds M]
                       [--platform xcb|offscreen] [--trips N] [--seconds S] [--rows R]
                       [--baseline OTHER_BUILD_DIR]

The start: each round starts a fresh build/app/JizdomatMini, a fresh bare Qt
Widgets program showing a window of the same controls (bench_dialog_bare, the
floor) and the same bare program linked to the libraries JizdomatMini links
beside Qt's (bench_dialog_bare_linked), with the plugin jm_first_paint loaded
into each: at the first paint of a window it prints the monotonic clock and the
process's CPU time and ends the program. Wall time runs from just before the process is started to that
moment; CPU time is the process's own, from its creation (dynamic linking
included) to that moment.

The Load: each round copies the 10,000-row book (bench_workbook_append make)
afresh, then runs bench_dialog_load, which starts the dialog as JizdomatMini
does, clicks "Offline (bez sítě)" and "Load", answers the folder chooser with
the year's folder (bench/load/bench_load.py's generate_year, kept in
BUILD_DIR/bench-load/) and times the click to the end of the run (the book
saved); and, as its floor, `jizdomat load FOLDER --workbook BOOK --server
offline`, timed as a whole process. Both read one profile: OfflinePlacesFile is
FILE, ReviewTrips is false, LastXLSFile is the book. The books the two write in
the first round are compared byte for byte.

With --baseline, the JizdomatMini and the dialog Load of another build (the
one before a change) run in the same rounds, and the ratios of the two are
printed.

Rounds interleave them all (the order reverses every round); a first round
only warms the caches. On the X platform (the default) the programs draw on an
Xvfb of the benchmark's own, started once; its CPU time in each measurement is
printed beside the program's.
"""
import argparse
import filecmp
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "load"))
from bench_load import generate_year  # noqa: E402


def server_cpu_ns(pid):
    """CPU time of the X server's threads so far (None without a server)."""
    if pid is None:
        return None
    total = 0
    for stat in glob.glob("/proc/%d/task/*/schedstat" % pid):
        with open(stat) as f:
            total += int(f.read().split()[0])
    return total


def start_xvfb():
    """An Xvfb on a free display; the display's name once it accepts clients."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
                               "1280x1024x24"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        display += chunk
    os.close(read_end)
    return server, ":" + display.decode().strip()


def run_reporting(command, env, tag):
    """Runs a program that prints "TAG A B"; its exit status checked, A and B returned."""
    start = time.monotonic_ns()
    done = subprocess.run(command, env=env, capture_output=True, text=True)
    for line in done.stdout.splitlines():
        fields = line.split()
        if done.returncode == 0 and len(fields) == 3 and fields[0] == tag:
            return start, int(fields[1]), int(fields[2])
    raise SystemExit("failed: %s (exit %d)\n%s" % (" ".join(command), done.returncode, done.stderr))


def first_paint(command, env):
    """Wall and CPU seconds from the process's start to its first painted window."""
    start, painted, cpu = run_reporting(command, env, "first-paint")
    return (painted - start) / 1e9, cpu / 1e9


def dialog_load(command, env):
    """Wall and CPU seconds from the click on "Load" to the run's end."""
    _, wall, cpu = run_reporting(command, env, "dialog-load")
    return wall / 1e9, cpu / 1e9


def whole_process(command, env):
    """Wall and CPU seconds (user + system) of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    errors = child.stderr.read().decode()
    child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("failed: %s\n%s" % (" ".join(command), errors))
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--places", required=True, help="the offline places file")
    parser.add_argument("--rounds", type=int, default=31, help="rounds of the start")
    parser.add_argument("--load-rounds", type=int, default=9, help="rounds that also run the two Loads (0: none)")
    parser.add_argument("--platform", choices=["xcb", "offscreen"], default="xcb")
    parser.add_argument("--trips", type=int, default=600)
    parser.add_argument("--seconds", type=int, default=1800, help="length of each drive")
    parser.add_argument("--rows", type=int, default=10000, help="rows of the trip book")
    parser.add_argument("--baseline", help="another build folder whose dialog runs in the same rounds")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    app = os.path.join(build, "app", "JizdomatMini")
    bare = os.path.join(build, "bench", "dialog", "bench_dialog_bare")
    linked = os.path.join(build, "bench", "dialog", "bench_dialog_bare_linked")
    harness = os.path.join(build, "bench", "dialog", "bench_dialog_load")
    jizdomat = os.path.join(build, "cli", "jizdomat")
    append = os.path.join(build, "bench", "workbook", "bench_workbook_append")
    folder = os.path.join(build, "bench-load", "t%d-s%d" % (args.trips, args.seconds))
    generate_year(os.path.join(build, "bench", "generator", "generate_records"), folder, args.trips, args.seconds)

    work = tempfile.mkdtemp(prefix="jm-bench-dialog-")
    server = None
    try:
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM=args.platform)
        env.pop("DISPLAY", None)
        if args.platform == "xcb":
            server, env["DISPLAY"] = start_xvfb()
        book = os.path.join(work, "book.xls")
        os.makedirs(os.path.join(work, "config", "KORDEX"))
        with open(os.path.join(work, "config", "KORDEX", "JizdomatMini.conf"), "w", encoding="utf-8") as f:
            f.write("[JizdomatMini]\nLastXLSFile=%s\nOfflinePlacesFile=%s\nReviewTrips=false\n"
                    % (book, os.path.abspath(args.places)))
        base = os.path.join(work, "base.xls")
        subprocess.run([append, "make", base, str(args.rows)], check=True, stdout=subprocess.DEVNULL)
        painted_env = dict(env, QT_PLUGIN_PATH=os.path.join(build, "bench", "dialog", "plugins"),
                           QT_QPA_GENERIC_PLUGINS="firstpaint")

        runs = {
            "app": lambda: first_paint([app], painted_env),
            "bare": lambda: first_paint([bare], painted_env),
            "linked": lambda: first_paint([linked], painted_env),
            "dialog": lambda: dialog_load([harness, folder], env),
            "cli": lambda: whole_process([jizdomat, "load", folder, "--workbook", book, "--server", "offline"], env),
        }
        if args.baseline:
            other = os.path.abspath(args.baseline)
            other_env = dict(painted_env, QT_PLUGIN_PATH=os.path.join(other, "bench", "dialog", "plugins"))
            runs["app_baseline"] = lambda: first_paint([os.path.join(other, "app", "JizdomatMini")], other_env)
            runs["dialog_baseline"] = lambda: dialog_load(
                [os.path.join(other, "bench", "dialog", "bench_dialog_load"), folder], env)
        results = {name: [] for name in runs}
        server_cpu = {name: [] for name in runs}
        order = list(runs)
        load_before = open("/proc/loadavg").read().split()[:3]
        for round_index in range(args.rounds + 1):
            for name in order:
                if name in ("dialog", "cli", "dialog_baseline"):
                    if round_index > args.load_rounds or not args.load_rounds:
                        continue
                    shutil.copyfile(base, book)
                before = server_cpu_ns(server.pid if server else None)
                result = runs[name]()
                if round_index == 0:  # the first round warms the caches; its books are compared
                    if name in ("dialog", "cli", "dialog_baseline"):
                        shutil.copyfile(book, os.path.join(work, name + ".xls"))
                    continue
                results[name].append(result)
                if server:
                    server_cpu[name].append((server_cpu_ns(server.pid) - before) / 1e9)
            order.reverse()
        load_after = open("/proc/loadavg").read().split()[:3]

        def median(name, field):
            return statistics.median(r[field] for r in results[name])

        same = not args.load_rounds or filecmp.cmp(os.path.join(work, "dialog.xls"), os.path.join(work, "cli.xls"),
                                                   shallow=False)
        if args.baseline and args.load_rounds:
            same = same and filecmp.cmp(os.path.join(work, "dialog.xls"), os.path.join(work, "dialog_baseline.xls"),
                                        shallow=False)
        print("platform %s; %d cores; load average %s before, %s after" % (
            args.platform, len(os.sched_getaffinity(0)), " ".join(load_before), " ".join(load_after)))
        print("the start: %d rounds; the Load: %s; medians" % (
            args.rounds, "%d rounds, %d record files onto a book of %d rows" % (args.load_rounds, args.trips, args.rows)
            if args.load_rounds else "not run"))
        if args.load_rounds:
            print("books written by the dialog and by jizdomat load: %s" % ("the same bytes" if same else "DIFFERENT"))
        print("%-48s %10s %10s %10s" % ("", "wall", "CPU", "X server"))
        rows = [("JizdomatMini, start to first paint", "app"), ("  bare window of the same controls", "bare"),
                ("  the same, linked to the program's libraries", "linked"),
                ("dialog Load, click to the saved book", "dialog"), ("  jizdomat load, the whole process", "cli")]
        if args.baseline:
            rows += [("the baseline's JizdomatMini, start", "app_baseline"),
                     ("the baseline's dialog Load", "dialog_baseline")]
        for label, name in rows:
            if not results[name]:
                continue
            xserver = "%7.1f ms" % (statistics.median(server_cpu[name]) * 1e3) if server else ""
            print("%-48s %7.1f ms %7.1f ms %10s" % (label, median(name, 0) * 1e3, median(name, 1) * 1e3, xserver))
        for label, name, floor in (("start", "app", "bare"), ("  its libraries alone", "linked", "bare"),
                                   ("Load", "dialog", "cli"))[:3 if args.load_rounds else 2]:
            print("%s / floor: %.2f in wall time, %.2f in CPU time" % (
                label, median(name, 0) / median(floor, 0), median(name, 1) / median(floor, 1)))
        for label, name, before in (("start", "app", "app_baseline"), ("Load", "dialog", "dialog_baseline")):
            if args.baseline and results[before] and results[name]:
                print("%s / baseline: %.3f in wall time, %.3f in CPU time" % (
                    label, median(name, 0) / median(before, 0), median(name, 1) / median(before, 1)))
        return 0 if same else 1
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

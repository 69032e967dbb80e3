#!/usr/bin/python3
"""Benchmark of the whole job a user runs: `jizdomat load` over a year of
record files onto a trip book of 10,000 rows, against `wc -l` over the same
files in the same run.

Usage: bench_load.py BUILD_DIR [--trips N] [--seconds S] [--rows R] [--rounds K]
                     [--baseline OTHER_JIZDOMAT]

The year is N generated drives (default 600: two a day, each S seconds long,
about 200 MB in all), each continuing the odometer and fuel of the one before;
they stay in BUILD_DIR/bench-load/ for later runs. A named place with a radius
of 300 km answers every departure and arrival, and the server address points
at a closed port, so no lookup leaves the machine. Each round copies the
10,000-row book afresh, then runs the load and `wc -l` in turn (the order swaps
every round); the first round only warms the caches. Besides the whole run the
stages are timed on their own, in the same rounds: discovery and analysis
(`jizdomat trips` on the folder) and the book (loading the 10,000-row book,
appending N trips and saving it, by bench_workbook_append); the place lookups
and the start-up are what the load takes beyond those two. With --baseline the
same load by another build of the program (an older commit) runs in the same
rounds, and the ratio of the two is printed; the profile sets WorkHours, so that
every trip is classified by all the rules.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def measure(command, env=None):
    """Wall seconds and CPU seconds (user + system) of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("failed: %s" % " ".join(command))
    return wall, usage.ru_utime + usage.ru_stime


def generate_year(generator, folder, trips, seconds):
    """Two drives a day from 2025-01-02 on, each going on where the last one stopped."""
    done = os.path.join(folder, "complete")
    if os.path.exists(done):
        return
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    go_on = []
    for trip in range(trips):
        day = 2 + trip // 2
        month_days = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
        month = 0
        while day > month_days[month]:
            day -= month_days[month]
            month += 1
        start = "2025-%02d-%02dT%s" % (month + 1, day, "06:10:00" if trip % 2 == 0 else "14:40:00")
        path = os.path.join(folder, "2025%02d%02d_%d.clb" % (month + 1, day, trip % 2))
        command = [generator, path, "--seconds", str(seconds), "--seed", str(trip + 1), "--start", start]
        # The odometer and fuel of the drive before; the next start is the one planned above.
        out = subprocess.run(command + go_on, check=True, capture_output=True, text=True).stdout
        found = re.search(r"--odometer (\S+) --fuel (\S+)", out)
        go_on = ["--odometer", found.group(1), "--fuel", found.group(2)]
    open(done, "w").close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--trips", type=int, default=600)
    parser.add_argument("--seconds", type=int, default=1800, help="length of each drive")
    parser.add_argument("--rows", type=int, default=10000, help="rows of the trip book")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--baseline", help="another jizdomat whose load runs in the same rounds")
    args = parser.parse_args()

    jizdomat = os.path.join(args.build, "cli", "jizdomat")
    generator = os.path.join(args.build, "bench", "generator", "generate_records")
    append = os.path.join(args.build, "bench", "workbook", "bench_workbook_append")
    folder = os.path.join(args.build, "bench-load", "t%d-s%d" % (args.trips, args.seconds))
    generate_year(generator, folder, args.trips, args.seconds)
    files = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".clb"))
    size = sum(os.path.getsize(f) for f in files)

    work = tempfile.mkdtemp(prefix="jm-bench-load-")
    try:
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_DATA_HOME=os.path.join(work, "data"))
        subprocess.run([jizdomat, "places", "add", "Brno a okolí", "49.2", "16.6", "--radius", "300000"],
                       check=True, env=env, stdout=subprocess.DEVNULL)
        os.makedirs(os.path.join(work, "config", "KORDEX"))
        with open(os.path.join(work, "config", "KORDEX", "JizdomatMini.conf"), "w", encoding="utf-8") as f:
            f.write('[JizdomatMini]\nWorkHours="Po-Čt 7:00-15:30; Pá 7:00-12:00"\n')
        base = os.path.join(work, "base.xls")
        subprocess.run([append, "make", base, str(args.rows)], check=True)
        book = os.path.join(work, "book.xls")
        load = [jizdomat, "load", folder, "--workbook", book, "--nominatim-url", "http://127.0.0.1:9/"]
        runs = {
            "wc": lambda: ["wc", "-l", *files],
            "load": lambda: load,
            "trips": lambda: [jizdomat, "trips", folder],
            "book": lambda: [append, "append", book, str(args.trips)],
        }
        if args.baseline:
            runs["baseline"] = lambda: [args.baseline, *load[1:]]
        results = {name: [] for name in runs}
        order = list(runs)
        for round_index in range(args.rounds + 1):
            for name in order:
                shutil.copyfile(base, book)
                result = measure(runs[name](), env)
                if round_index > 0:  # the first round warms the caches
                    results[name].append(result)
            order.reverse()

        def median(name, field):
            return statistics.median(r[field] for r in results[name])

        # The analysis uses every core the process may run on: the ratio depends on them.
        print("a year: %d record files, %.1f MB; a book of %d rows; %d rounds, medians; %d cores"
              % (len(files), size / 1e6, args.rows, args.rounds, len(os.sched_getaffinity(0))))
        print("%-34s %9s %9s %9s" % ("", "wall", "CPU", "/ wc -l"))
        rows = [("wc -l over the files", "wc"), ("jizdomat load (the whole run)", "load"),
                ("  discovery and analysis (trips)", "trips"), ("  the book: load, append, save", "book")]
        for label, name in rows:
            print("%-34s %7.3f s %7.3f s %8.2fx" % (label, median(name, 0), median(name, 1),
                                                    median(name, 0) / median("wc", 0)))
        # Taken apart from separate runs, so on a busy machine the wall times may not add up.
        print("%-34s %7.3f s %7.3f s" % ("  start-up, places, the rest", *(
            median("load", f) - median("trips", f) - median("book", f) for f in (0, 1))))
        if args.baseline:
            print("%-34s %7.3f s %7.3f s %8.2fx" % ("  the baseline's load", median("baseline", 0),
                                                    median("baseline", 1), median("baseline", 0) / median("wc", 0)))
            print("load / baseline: %.3f in wall time, %.3f in CPU time"
                  % (median("load", 0) / median("baseline", 0), median("load", 1) / median("baseline", 1)))
        ratio = median("load", 0) / median("wc", 0)
        print("ratio: %.2f x wc -l in wall time, %.2f x in CPU time (target at most 6)"
              % (ratio, median("load", 1) / median("wc", 1)))
        return 0 if ratio <= 6 else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

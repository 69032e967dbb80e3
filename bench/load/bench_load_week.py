#!/usr/bin/python3
"""Benchmark of a week's Load, where a run's fixed costs are most of its time:
`jizdomat load` of 100 short drives onto a trip book of 10,000 rows, with the
shipped offline places and no place cache, against the xlrd+xlwt script that
appends as many rows to the same book.

Usage: bench_load_week.py BUILD_DIR [--trips N] [--seconds S] [--rows R] [--rounds K]
                          [--baseline OTHER_JIZDOMAT]

The drives (default 100 of 60 seconds, each going on where the one before it
stopped) stay in BUILD_DIR/bench-load/ for later runs. Each round copies the
book afresh and flushes the copy to the disk before each command, so that no
command waits for the writeback of another's file; the order of the commands
swaps every round and the first round only warms the caches. With --baseline
the same Load by another build runs in the same rounds. Target: at least 20x
less CPU time (user + system) than the script; the exit status is 1 when missed.
"""
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_load import generated_drives, load_arguments, measure  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "workbook", "xlrd_xlwt_append.py")


def main():
    args = load_arguments(trips=100, seconds=60, rounds=9)
    jizdomat = os.path.join(args.build, "cli", "jizdomat")
    append = os.path.join(args.build, "bench", "workbook", "bench_workbook_append")
    folder = generated_drives(args)

    work = tempfile.mkdtemp(prefix="jm-bench-week-")
    try:
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_DATA_HOME=os.path.join(work, "data"))
        base = os.path.join(work, "base.xls")
        measure([append, "make", base, str(args.rows)])
        book = os.path.join(work, "book.xls")
        load = ["load", folder, "--workbook", book, "--server", "offline", "--no-cache"]
        runs = {
            "load": [jizdomat, *load],
            "script": ["/usr/bin/python3", SCRIPT, book, str(args.trips)],
        }
        if args.baseline:
            runs["baseline"] = [args.baseline, *load]
        results = {name: [] for name in runs}
        order = list(runs)
        for round_index in range(args.rounds + 1):
            for name in order:
                shutil.copyfile(base, book)
                os.sync()
                result = measure(runs[name], env)
                if round_index > 0:  # the first round warms the caches
                    results[name].append(result)
            order.reverse()

        def median(name, field):
            return statistics.median(r[field] for r in results[name])

        print("a week: %d drives of %d s onto a book of %d rows, offline places, no cache; %d rounds, medians;"
              " load average %.1f" % (args.trips, args.seconds, args.rows, args.rounds, os.getloadavg()[0]))
        print("%-22s %10s %10s" % ("", "wall", "CPU"))
        for name in runs:
            print("%-22s %7.1f ms %7.1f ms" % (name, median(name, 0) * 1e3, median(name, 1) * 1e3))
        ratio = median("script", 1) / median("load", 1)
        print("jizdomat load is %.1fx faster than the xlrd+xlwt script in CPU time (target at least 20x),"
              " %.1fx in wall time" % (ratio, median("script", 0) / median("load", 0)))
        if args.baseline:
            print("load / baseline: %.3f in wall time, %.3f in CPU time"
                  % (median("load", 0) / median("baseline", 0), median("load", 1) / median("baseline", 1)))
        return 0 if ratio >= 20 else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

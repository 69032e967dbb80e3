#!/usr/bin/python3
"""Benchmark: appending 100 trips to a trip book of 10,000 rows.

Times load + append + save by `bench_workbook_append append` (our codec),
against the same append done by xlrd_xlwt_append.py (xlrd reads every cell,
xlwt writes them all back with the new rows), and beside `ssconvert` re-saving
the same book. Each round starts from a fresh copy of the book, flushed to the
disk before the command starts; the order of the three swaps every round.
Reports medians of wall time, CPU time (user + system: steadier than wall time
on a shared machine) and peak memory (maximum resident set of the process), and
the ratios against the script.
Target: at least 30x less CPU time than the script, and at most 25 ms of wall time;
the exit status is 1 when either is missed. With --against, a second build of
bench_workbook_append (another branch's, the one before a change) is timed in
the same rounds, for the figures of one build against the other; the two
builds then run side by side, each first every other round.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def measure(command):
    """Wall seconds, CPU seconds (user + system) and peak resident memory (MiB) of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit("failed (%d): %s" % (child.returncode, " ".join(command)))
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--append", required=True, help="the bench_workbook_append executable")
    parser.add_argument("--against", help="another bench_workbook_append, timed in the same rounds")
    parser.add_argument("--rows", type=int, default=10000)
    parser.add_argument("--trips", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--under", help="folder to work in (default: the system temp folder); the safe save's "
                                        "flush to disk makes the disk's speed part of our time")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="jm-bench-workbook-", dir=args.under)
    try:
        base = os.path.join(work, "base.xls")
        measure([args.append, "make", base, str(args.rows)])
        print("book: %d rows, %.1f MiB in %s; appending %d trips, %d rounds"
              % (args.rows, os.path.getsize(base) / 1048576.0, work, args.trips, args.rounds))
        runs = {
            "jizdomat": lambda book: [args.append, "append", book, str(args.trips)],
            "xlrd+xlwt": lambda book: ["/usr/bin/python3", os.path.join(HERE, "xlrd_xlwt_append.py"), book,
                                       str(args.trips)],
            "ssconvert": lambda book: ["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", book, book + ".out.xls"],
        }
        if args.against:
            runs["against"] = lambda book: [args.against, "append", book, str(args.trips)]
        results = {name: [] for name in runs}
        order = list(runs)
        for round_index in range(args.rounds + 1):
            if args.against:
                # The two builds side by side, each first every other round, so
                # that each follows the other as often as it follows ssconvert.
                builds = ["jizdomat", "against"] if round_index % 2 == 0 else ["against", "jizdomat"]
                order = builds + ["xlrd+xlwt", "ssconvert"]
            for name in order:
                book = os.path.join(work, name + ".xls")
                shutil.copyfile(base, book)
                # The book at rest on the disk, as a driver's book is when a Load
                # begins: else the writeback of the copy just made, and of the
                # command before, would be waited for in this command's flush.
                os.sync()
                result = measure(runs[name](book))
                if round_index > 0:  # the first round warms the caches
                    results[name].append(result)
            order.reverse()

        def median(name, field):
            return statistics.median(values[field] for values in results[name])

        print("%-10s %10s %10s %11s %9s %9s" % ("", "wall", "CPU", "peak", "wall/ours", "CPU/ours"))
        for name in results:
            print("%-10s %7.1f ms %7.1f ms %7.1f MiB %8.1fx %8.1fx"
                  % (name, 1000 * median(name, 0), 1000 * median(name, 1), median(name, 2),
                     median(name, 0) / median("jizdomat", 0), median(name, 1) / median("jizdomat", 1)))
        cpu_ratio = median("xlrd+xlwt", 1) / median("jizdomat", 1)
        wall_ms = median("jizdomat", 0) * 1000.0
        print("jizdomat is %.1fx faster than the xlrd+xlwt script in wall time, %.1fx in CPU time (target: 30x);"
              " %.1f ms wall (target: at most 25 ms)"
              % (median("xlrd+xlwt", 0) / median("jizdomat", 0), cpu_ratio, wall_ms))
        return 0 if cpu_ratio >= 30 and wall_ms <= 25 else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

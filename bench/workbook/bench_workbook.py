#!/usr/bin/python3
"""Benchmark: appending 100 trips to a trip book of 10,000 rows.

Times load + append + save by `bench_workbook_append append` (our codec),
against the same append done by xlrd_xlwt_append.py (xlrd reads every cell,
xlwt writes them all back with the new rows), and beside `ssconvert` re-saving
the same book. Each round starts from a fresh copy of the book; the order of
the three swaps every round. Reports medians of wall time and peak memory
(maximum resident set of the process) and the ratio against the script.
Target: at least 10x faster than the script.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def measure(command):
    """Wall seconds and peak resident memory (MiB) of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit("failed (%d): %s" % (child.returncode, " ".join(command)))
    return elapsed, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--append", required=True, help="the bench_workbook_append executable")
    parser.add_argument("--rows", type=int, default=10000)
    parser.add_argument("--trips", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="jm-bench-workbook-")
    try:
        base = os.path.join(work, "base.xls")
        measure([args.append, "make", base, str(args.rows)])
        print("book: %d rows, %.1f MiB; appending %d trips, %d rounds"
              % (args.rows, os.path.getsize(base) / 1048576.0, args.trips, args.rounds))
        runs = {
            "jizdomat": lambda book: [args.append, "append", book, str(args.trips)],
            "xlrd+xlwt": lambda book: ["/usr/bin/python3", os.path.join(HERE, "xlrd_xlwt_append.py"), book,
                                       str(args.trips)],
            "ssconvert": lambda book: ["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", book, book + ".out.xls"],
        }
        results = {name: [] for name in runs}
        order = list(runs)
        for round_index in range(args.rounds + 1):
            for name in order:
                book = os.path.join(work, name + ".xls")
                shutil.copyfile(base, book)
                result = measure(runs[name](book))
                if round_index > 0:  # the first round warms the caches
                    results[name].append(result)
            order.reverse()

        ours = statistics.median(t for t, _ in results["jizdomat"])
        for name, values in results.items():
            seconds = statistics.median(t for t, _ in values)
            memory = statistics.median(m for _, m in values)
            print("%-10s %8.3f s  %7.1f MiB peak  %6.1fx our time" % (name, seconds, memory, seconds / ours))
        script = statistics.median(t for t, _ in results["xlrd+xlwt"])
        print("jizdomat is %.1fx faster than the xlrd+xlwt script (target: 10x)" % (script / ours))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

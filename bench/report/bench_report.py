#!/usr/bin/python3
"""Benchmark: `jizdomat report` over a trip book of 50,000 trip rows (ten years
of driving, some 14 trips a day), against xlrd reading the same cells of the
same book (A, B, C, F, I, J, K, L, P, Q, R of every row) in the same run.
Target: at least 5 times faster than xlrd.

The book is made once by xlwt (apart from our writer) and kept in the given
folder for later runs. Rounds alternate between the two; the medians of wall
and CPU time (the child's user + system) are compared.

Usage: bench_report.py PATH/TO/jizdomat FOLDER [--rounds N]
"""
import argparse
import datetime
import os
import random
import resource
import statistics
import subprocess
import sys
import time

ROWS = 50000
XLRD_READ = r"""
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
cells = 0
for r in range(sheet.nrows):
    row = sheet.row(r)
    for c in (0, 1, 2, 5, 8, 9, 10, 11, 15, 16, 17):
        if c < len(row):
            value = row[c].value
            cells += 1
print(cells)
"""


def make_book(path):
    import xlwt
    rng = random.Random(18)
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Jizdomat")
    header = {0: "Datum odjezdu", 1: "Čas odjezdu", 2: "Místo odjezdu", 3: "Datum příjezdu", 4: "Čas příjezdu",
              5: "Místo příjezdu", 6: "Stavy paliva", 8: "Stavy tachometru", 10: "Vzdálenost dle tachometru",
              11: "Vzdálenost dle GPS", 12: "Maximimální rychlost", 13: "Soubor záznamu", 14: "Adresář",
              15: "Účel jízdy", 16: "Druh jízdy", 18: "Řidič"}
    for column, text in header.items():
        sheet.write(0, column, text)
    places = ["Brno, Údolní %d" % n for n in range(1, 40)] + ["Praha, Žitná %d" % n for n in range(1, 20)]
    purposes = ["Zákazník Novák", "Porada", "Servis", "Sklad", ""]
    day = datetime.date(2016, 1, 1)
    odometer = 12000.0
    for r in range(1, ROWS + 1):
        if r % 14 == 0:
            day += datetime.timedelta(days=1)
        km = round(rng.uniform(2, 80), 1)
        date = day.strftime("%d-%m-%Y")
        row = [date, "%02d:%02d:00" % (6 + r % 14, rng.randrange(60)), rng.choice(places), date, "12:00:00",
               rng.choice(places), rng.uniform(10, 50), rng.uniform(10, 50), odometer, odometer + km, km,
               round(km * 0.98, 2), rng.uniform(40, 140), "/data/jízdy/%d.clb" % r, "/data/jízdy",
               rng.choice(purposes), rng.choice(["služební", "soukromá", ""])]
        odometer += km
        for column, value in enumerate(row):
            if value != "":
                sheet.write(r, column, value)
        if r % 40 == 0:
            sheet.write(r, 17, round(rng.uniform(20, 45), 2))
    book.save(path)


def timed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("jizdomat")
    parser.add_argument("folder")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    book = os.path.join(args.folder, "kniha-50000.xls")
    if not os.path.exists(book):
        print("making the book (xlwt, %d rows)..." % ROWS, flush=True)
        make_book(book + ".new")
        os.replace(book + ".new", book)
    print("book: %s, %.1f MB" % (book, os.path.getsize(book) / 1e6))

    ours, theirs = [], []
    for _ in range(args.rounds):
        ours.append(timed([args.jizdomat, "report", book, "--format", "json"]))
        theirs.append(timed([sys.executable, "-c", XLRD_READ, book]))
    ours_wall = statistics.median(w for w, _ in ours)
    ours_cpu = statistics.median(c for _, c in ours)
    theirs_wall = statistics.median(w for w, _ in theirs)
    theirs_cpu = statistics.median(c for _, c in theirs)
    print("jizdomat report: wall %.3f s, CPU %.3f s (median of %d)" % (ours_wall, ours_cpu, args.rounds))
    print("xlrd, same cells: wall %.3f s, CPU %.3f s" % (theirs_wall, theirs_cpu))
    print("ratio: %.1fx faster by wall time, %.1fx by CPU time (target: at least 5x)"
          % (theirs_wall / ours_wall, theirs_cpu / ours_cpu))


if __name__ == "__main__":
    main()

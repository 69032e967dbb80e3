#!/usr/bin/python3
"""Benchmark: a year of driving (900 trips) to the printable trip book, this
build's `jizdomat report --year --pdf` against another build's (the baseline)
in the same interleaved rounds: wall time and the child's peak resident
memory (ru_maxrss), medians and their ratios.

The book is made once by xlwt and kept in the given folder: long purposes,
several drivers in column S, odometers beyond 100,000 km.

Usage: bench_report_pdf.py PATH/TO/jizdomat PATH/TO/BASELINE/jizdomat FOLDER [--rounds N]
"""
import argparse
import datetime
import os
import random
import statistics
import subprocess
import sys
import time

TRIPS = 900


def make_book(path):
    import xlwt
    rng = random.Random(29)
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Jizdomat")
    for column, text in {0: "Datum odjezdu", 1: "Čas odjezdu", 2: "Místo odjezdu", 5: "Místo příjezdu",
                         8: "Stavy tachometru", 10: "Vzdálenost dle tachometru", 11: "Vzdálenost dle GPS",
                         15: "Účel jízdy", 16: "Druh jízdy", 17: "Natankováno", 18: "Řidič"}.items():
        sheet.write(0, column, text)
    places = ["Brno, Kounicova %d" % n for n in range(1, 30)] + \
        ["Stavební společnost Horák a synové, Vídeňská %d, Brno-Štýřice" % n for n in range(1, 10)]
    purposes = ["Předání zakázky č. 2026/%04d zákazníkovi, protokol podepsán na místě" % n for n in range(40)] + \
        ["Porada", "Servis", ""]
    drivers = ["Jan Dvořák", "Eva Malá", ""]
    day = datetime.date(2026, 1, 1)
    odometer = 188000.0
    for r in range(1, TRIPS + 1):
        day = datetime.date(2026, 1, 1) + datetime.timedelta(days=(r - 1) * 365 // TRIPS)
        km = round(rng.uniform(2, 80), 1)
        row = [day.strftime("%d-%m-%Y"), "%02d:%02d:00" % (6 + r % 12, rng.randrange(60)), rng.choice(places),
               "", "", rng.choice(places), "", "", odometer, odometer + km, km, round(km * 0.98, 2), "", "", "",
               rng.choice(purposes), rng.choice(["služební", "soukromá", ""]),
               round(rng.uniform(20, 45), 2) if r % 30 == 0 else "", rng.choice(drivers)]
        odometer += km + (53.3 if r % 100 == 0 else 0)
        for column, value in enumerate(row):
            if value != "":
                sheet.write(r, column, value)
    book.save(path)


def measured(command):
    """Wall seconds, CPU seconds and peak resident KiB of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = status
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("%s failed: %d" % (" ".join(command), status))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("jizdomat")
    parser.add_argument("baseline")
    parser.add_argument("folder")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    book = os.path.join(args.folder, "kniha-900.xls")
    if not os.path.exists(book):
        make_book(book + ".new.xls")
        os.replace(book + ".new.xls", book)
    os.environ["QT_QPA_PLATFORM"] = "offscreen"
    runs = {"this build": [], "baseline": []}
    for _ in range(args.rounds):
        for name, program in (("this build", args.jizdomat), ("baseline", args.baseline)):
            pdf = os.path.join(args.folder, name.replace(" ", "-") + ".pdf")
            runs[name].append(measured([program, "report", book, "--year", "2026", "--pdf", pdf, "--format",
                                        "json"]))
    medians = {}
    for name, values in runs.items():
        medians[name] = [statistics.median(v[i] for v in values) for i in range(3)]
        print("%-10s wall %.3f s (%.3f-%.3f), CPU %.3f s, peak memory %.1f MB (median of %d)"
              % (name, medians[name][0], min(v[0] for v in values), max(v[0] for v in values), medians[name][1],
                 medians[name][2] / 1024, args.rounds))
    ours, theirs = medians["this build"], medians["baseline"]
    print("ratio this build / baseline: wall %.2f, CPU %.2f, peak memory %.2f"
          % (ours[0] / theirs[0], ours[1] / theirs[1], ours[2] / theirs[2]))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""End-to-end tests of what a Load says about its new trips before it writes
them: `--dry-run` (the rows as JSON, nothing written), the profile's WorkHours,
and the odometer's gaps between trips, across runs and within one.

The lookups go to a stand-in Nominatim on 127.0.0.1; xlrd reads the book.
Usage: test_classification.py PATH/TO/jizdomat
"""
import datetime
import hashlib
import json
import os
import subprocess
import sys
import unittest

import xlrd
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from jizdomat_test import FakeNominatim, main, private_environment, temp_folder, write_profile  # noqa: E402
from test_load_run import record_file  # noqa: E402

JIZDOMAT = None


def tree(folder):
    """Every file under the folder with the hash of its bytes."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return found


class ClassificationTest(unittest.TestCase):
    def setUp(self):
        self.dir = temp_folder(self, "jm-class-")
        self.records = os.path.join(self.dir, "records")
        os.mkdir(self.records)
        self.workbook = os.path.join(self.dir, "book.xls")
        self.server = FakeNominatim(self, self.dir)
        self.env = private_environment(self.dir)

    def profile(self, text):
        write_profile(self.env, text)

    def load(self, *extra):
        server = [] if "offline" in extra else ["--nominatim-url", self.server.base_url]
        return subprocess.run([JIZDOMAT, "load", self.records, "--workbook", self.workbook, *server, *extra],
                              capture_output=True, text=True, env=self.env, timeout=120)

    def places_add(self, *args):
        run = subprocess.run([JIZDOMAT, "places", "add", *args], capture_output=True, text=True, env=self.env)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run

    def rows(self):
        sheet = xlrd.open_workbook(self.workbook).sheet_by_index(0)
        return [sheet.row_values(r) for r in range(1, sheet.nrows)]

    def test_dry_run_prints_the_rows_and_writes_nothing(self):
        # 15. 7. 2013 is a Monday: a.clb leaves at 10:00, b.clb at 19:00 (summer time).
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        record_file(os.path.join(self.records, "b.clb"), "150713", 17 * 3600, odometer=(1010.0, 1020.0),
                    lon="01736.5000")
        # a.clb arrives at 49.185183 N 16.608333 E, 20 m north of where it left.
        self.places_add("Zákazník", "49.185183", "16.608333", "--radius", "10", "--purpose", "Porada")
        self.profile("WorkHours=Po-Pá 7:00-17:00\nDriver=Eva Malá\n")
        self.assertEqual(self.load().returncode, 0)  # the cache now holds the addresses
        os.remove(self.workbook)
        before = tree(self.dir)

        run = self.load("--dry-run")
        self.assertEqual(run.returncode, 0, run.stderr)
        rows = json.loads(run.stdout)
        self.assertEqual(tree(self.dir), before, "nothing written: no book, the cache and the folder as they were")
        self.assertEqual([(r["date"], r["time"], r["to"], r["km"], r["purpose"], r["purpose_source"], r["kind"],
                           r["kind_source"], r["driver"], os.path.basename(r["record_file"])) for r in rows],
                         [("15-07-2013", "10:00:00", "Zákazník", 10, "Porada", "named-place", "business",
                           "work-hours", "Eva Malá", "a.clb"),
                          ("15-07-2013", "19:00:00", rows[1]["to"], 10, "", None, "private", "work-hours",
                           "Eva Malá", "b.clb")])
        self.assertTrue(rows[0]["from"].startswith("Náměstí Svobody"), rows[0]["from"])

        # Once written, the same trips come out as those rows.
        self.assertEqual(self.load().returncode, 0)
        self.assertEqual([[r[2], r[5], r[15], r[16], r[18]] for r in self.rows()],
                         [[r["from"], r["to"], r["purpose"], {"business": "služební", "private": "soukromá"}[r["kind"]],
                           r["driver"]] for r in rows])
        again = self.load("--dry-run")
        self.assertEqual((again.returncode, json.loads(again.stdout)), (0, []), "booked trips are no new rows")

    def test_the_books_history_reads_its_dates_in_the_books_date_system(self):
        # a.clb leaves on 15. 7. 2013; the book's two earlier trips to the same
        # place have their purposes: the text date of 10. 7. and a serial date
        # of 12. 7. in a book that counts its days from 1904 (read from 1900, the
        # serial would be 11. 7. 2009, older than the text date).
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        run = self.load("--dry-run")
        self.assertEqual(run.returncode, 0, run.stderr)
        arrival = json.loads(run.stdout)[0]["to"]
        book = xlwt.Workbook()
        book.dates_1904 = True
        sheet = book.add_sheet("Jizdomat")
        sheet.write(0, 0, "Datum odjezdu")
        sheet.write(1, 0, "10-07-2013")
        sheet.write(1, 1, "09:00:00")
        sheet.write(2, 0, datetime.datetime(2013, 7, 12, 9, 0), xlwt.easyxf(num_format_str="D.M.YYYY"))
        sheet.write(2, 1, "09:00:00")
        for row, purpose in ((1, "Stará zakázka"), (2, "Nová zakázka")):
            sheet.write(row, 5, arrival)
            sheet.write(row, 15, purpose)
        book.save(self.workbook)
        self.assertEqual(xlrd.open_workbook(self.workbook).datemode, 1)

        run = self.load("--dry-run")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual([(r["purpose"], r["purpose_source"]) for r in json.loads(run.stdout)],
                         [("Nová zakázka", "book")])

    def test_unreadable_work_hours_end_the_load_before_anything_is_read(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        # A value with ";" is quoted in the profile, which reads a bare ";" as the start of a comment.
        for text in ("Po-Pá 7-17", "Mo-Fr 7:00-17:00", '"Po-Pá 7:00-17:00; každý den"'):
            with self.subTest(text=text):
                self.profile("WorkHours=%s\n" % text)
                run = self.load()
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn("WorkHours", run.stderr)
                self.assertIn(text.strip('"'), run.stderr)
                self.assertFalse(os.path.exists(self.workbook))
                self.assertEqual(self.server.requests(), [])

    def test_odometer_gaps_across_runs_and_within_one(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 6 * 3600, odometer=(1000.0, 1010.0))
        self.assertEqual(self.load().returncode, 0)
        a = os.path.join(self.records, "a.clb")
        # b leaves 53.3 km on from where a arrived; c 8.4 km before where b arrived;
        # d 0.9 km on, within what the readings allow.
        record_file(os.path.join(self.records, "b.clb"), "150713", 8 * 3600, odometer=(1063.3, 1070.0))
        record_file(os.path.join(self.records, "c.clb"), "150713", 10 * 3600, odometer=(1061.6, 1065.0))
        record_file(os.path.join(self.records, "d.clb"), "150713", 12 * 3600, odometer=(1065.9, 1070.0))
        run = self.load()
        self.assertEqual(run.returncode, 0, run.stderr)
        b, c = (os.path.join(self.records, n) for n in ("b.clb", "c.clb"))
        gaps = [line for line in run.stderr.splitlines() if line.startswith("Mezi jízdami")]
        self.assertEqual(gaps, [
            "Mezi jízdami 15-07-2013 08:00:00 (%s) a 15-07-2013 10:00:00 (%s) chybí 53,3 km" % (a, b),
            "Mezi jízdami 15-07-2013 10:00:00 (%s) a 15-07-2013 12:00:00 (%s) tachometr klesl o 8,4 km" % (b, c),
        ])
        self.assertEqual([r[8:10] for r in self.rows()],
                         [[1000, 1010], [1063.3, 1070], [1061.6, 1065], [1065.9, 1070]], "rows never change")

    def test_places_add_apply_names_the_rows_written_before(self):
        # Four trips along the same road (a, b, c), each arriving at 49.185183 N
        # 16.608333 E, and d far east of them; gone.clb no longer exists.
        for name, hour, lon in (("a", 6, "01636.5000"), ("b", 7, "01636.5000"), ("c", 8, "01636.5000"),
                                ("d", 9, "01736.5000")):
            record_file(os.path.join(self.records, name + ".clb"), "150713", hour * 3600, lon=lon)
        dry = self.load("--server", "offline", "--dry-run")
        self.assertEqual(dry.returncode, 0, dry.stderr)
        offline = {os.path.basename(r["record_file"]): r for r in json.loads(dry.stdout)}
        arrival = offline["a.clb"]["to"]
        gone = os.path.join(self.records, "gone.clb")
        # The book as Loads and the user left it: F of b failed ("?"), the user typed F of c.
        rows = [["Datum odjezdu", "Čas odjezdu", "Místo odjezdu", "", "", "Místo příjezdu"]]
        for name, to, purpose in (("a", arrival, ""), ("b", "?", "Vlastní účel"), ("c", "Moje chata", ""),
                                  ("d", offline["d.clb"]["to"], ""), ("gone", arrival, "")):
            trip = offline.get(name + ".clb", offline["a.clb"])
            rows.append([trip["date"], trip["time"], trip["from"], trip["date"], "08:00:11", to, 40, 38, 1000,
                         1010, 10, 0.1, 37, os.path.join(self.records, name + ".clb"), self.records, purpose])
        book = xlwt.Workbook(encoding="utf-8")
        sheet = book.add_sheet("Jizdomat")
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value != "":
                    sheet.write(r, c, value)
        book.save(self.workbook)
        self.assertFalse(os.path.exists(gone))

        run = self.places_add("Chata", "49.185183", "16.608333", "--radius", "10", "--purpose", "Údržba",
                              "--kind", "private", "--apply", self.workbook)
        self.assertEqual(run.stdout.split(), ["2", "3"])
        self.assertEqual(self.server.requests(), [], "no server asked")
        expected = [row + [""] * (17 - len(row)) for row in rows[1:]]
        expected[0][5:] = ["Chata"] + expected[0][6:15] + ["Údržba", "soukromá"]
        expected[1][5:] = ["Chata"] + expected[1][6:15] + ["Vlastní účel", "soukromá"]
        self.assertEqual([r + [""] * (17 - len(r)) for r in self.rows()], expected)

        # Applied again, nothing is left to change.
        self.assertEqual(self.places_add("Chata", "49.185183", "16.608333", "--radius", "10",
                                         "--apply", self.workbook).stdout, "")


if __name__ == "__main__":
    main(globals(), "JIZDOMAT")

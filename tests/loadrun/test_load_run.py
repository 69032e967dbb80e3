#!/usr/bin/python3
"""End-to-end tests of `jizdomat load`: record files in, trip-book rows out.

The lookups go to a stand-in Nominatim on 127.0.0.1; the workbook is read
back with xlrd, a reader independent of ours.
Usage: test_load_run.py PATH/TO/jizdomat
"""
import os
import subprocess
import sys
import unittest

import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import FakeNominatim, main, private_environment, temp_folder, write_record_file  # noqa: E402

JIZDOMAT = None


def record_file(path, date, start_seconds, fuel=(40.0, 38.0), odometer=(1000.0, 1010.0), bad_date=None):
    """A record file of one drive of 12 fixes: CAN values after each fix, the
    odometer and the fuel moving evenly between their first and last readings."""
    def can(i):
        share = i / 11
        return "R1500,S%.1f,T%.1f,L%.1f" % (30.0 + i, odometer[0] + share * (odometer[1] - odometer[0]),
                                            fuel[0] + share * (fuel[1] - fuel[0]))
    write_record_file(path, date, start_seconds, can=can, last_date=bad_date)


class LoadRunTest(unittest.TestCase):
    def setUp(self):
        self.dir = temp_folder(self, "jm-load-")
        self.records = os.path.join(self.dir, "records")
        os.mkdir(self.records)
        self.workbook = os.path.join(self.dir, "book.xls")
        self.server = FakeNominatim(self, self.dir)
        self.env = private_environment(self.dir)

    def load(self, *extra, folder=None):
        return subprocess.run(
            [JIZDOMAT, "load", folder or self.records, "--workbook", self.workbook,
             "--nominatim-url", self.server.base_url, *extra],
            capture_output=True, text=True, env=self.env, timeout=120)

    def rows(self):
        sheet = xlrd.open_workbook(self.workbook).sheet_by_index(0)
        return [sheet.row_values(r) for r in range(sheet.nrows)]

    def test_trips_are_analysed_in_time_order_and_appended_in_that_order(self):
        # By time the trips run b, a, c.
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        record_file(os.path.join(self.records, "b.clb"), "150713", 6 * 3600, fuel=(50.0, 44.0))
        record_file(os.path.join(self.records, "c.clb"), "150713", 10 * 3600)
        result = self.load()
        self.assertEqual(result.returncode, 0, result.stderr)
        order = [os.path.basename(p) for p in result.stdout.splitlines()]
        self.assertEqual(order, ["b.clb", "a.clb", "c.clb"])
        self.assertRegex(result.stderr.splitlines()[-1], r"^Doba zpracování \d+$")

        rows = self.rows()
        self.assertEqual(rows[0][0], "Datum odjezdu")
        self.assertEqual([os.path.basename(r[13]) for r in rows[1:]], ["b.clb", "a.clb", "c.clb"])
        self.assertEqual(rows[1][0:2], ["15-07-2013", "08:00:00"])  # 06:00 UTC in summer
        self.assertTrue(rows[1][2].startswith("Náměstí Svobody 49.18"), rows[1][2])
        self.assertEqual(rows[1][14], self.records)
        # b arrives with 44, a leaves with 40: no refuelling; the lookups go departure, arrival per trip.
        self.assertEqual(len(self.server.requests()), 6)

    def test_a_second_run_appends_below_the_first(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        self.assertEqual(self.load().returncode, 0)
        self.assertEqual(self.load("--utc").returncode, 0)
        rows = self.rows()
        self.assertEqual(len(rows), 3)
        self.assertEqual(rows[2][1], "08:00:00")  # UTC this time

    def test_empty_folder_still_saves_the_book_and_reports_the_time(self):
        result = self.load()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertEqual(lines[0], "Nenalezeny žádné záznamy.")
        self.assertEqual(lines[1], "Nalezené záznamy neobsahují data z GPS přijímače, "
                                   "překonrolujte nastaveni GPS v OS Android !")
        self.assertRegex(lines[2], r"^Doba zpracování \d+$")
        self.assertEqual(len(self.rows()), 1)  # the header row alone

    def test_a_bad_fix_ends_the_run_and_leaves_the_book_untouched(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        self.assertEqual(self.load().returncode, 0)
        with open(self.workbook, "rb") as f:
            before = f.read()
        record_file(os.path.join(self.records, "b.clb"), "150713", 9 * 3600, bad_date="000113")
        result = self.load()
        self.assertEqual(result.returncode, 1)
        self.assertIn("b.clb", result.stderr)
        self.assertNotIn("Doba zpracování", result.stderr)
        with open(self.workbook, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_a_file_that_is_no_workbook_is_never_replaced(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        with open(self.workbook, "wb") as f:
            f.write(b"PK\x03\x04 not a BIFF8 workbook")
        result = self.load()
        self.assertEqual(result.returncode, 1)
        self.assertIn(self.workbook, result.stderr)
        with open(self.workbook, "rb") as f:
            self.assertEqual(f.read(), b"PK\x03\x04 not a BIFF8 workbook")

    def test_a_folder_that_cannot_be_entered_fails_without_touching_anything(self):
        result = self.load(folder=os.path.join(self.dir, "missing"))
        self.assertEqual(result.returncode, 1)
        self.assertFalse(os.path.exists(self.workbook))

    def test_usage_errors(self):
        for args in (["load"], ["load", self.records, "--server", "google"], ["load", "a", "b"]):
            result = subprocess.run([JIZDOMAT, *args], capture_output=True, text=True, env=self.env)
            self.assertEqual(result.returncode, 2, args)


if __name__ == "__main__":
    main(globals(), "JIZDOMAT")

#!/usr/bin/python3
"""End-to-end tests of `jizdomat load`: record files in, trip-book rows out.

The lookups go to a stand-in Nominatim on 127.0.0.1; the workbook is read
back with xlrd, a reader independent of ours.
Usage: test_load_run.py PATH/TO/jizdomat
"""
import functools
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import xlrd

JIZDOMAT = None
HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_SERVER = os.path.join(HERE, "..", "support", "fake_nominatim.py")


def nmea(body):
    checksum = functools.reduce(lambda a, c: a ^ ord(c), body, 0)
    return "$%s*%02X" % (body, checksum)


def record_file(path, date, start_seconds, fixes=12, fuel=(40.0, 38.0), odometer=(1000.0, 1010.0),
                bad_date=None):
    """A record file of one drive: a fix and a CAN sentence each second."""
    lines = ["garbage before the first entry"]
    for i in range(fixes):
        t = start_seconds + i
        hhmmss = "%02d%02d%02d" % (t // 3600, t // 60 % 60, t % 60)
        lat = "4911.%04d" % (1000 + 10 * i)
        stamp = bad_date if (bad_date and i == fixes - 1) else date
        rmc = nmea("GPRMC,%s,A,%s,N,01636.5000,E,20.0,90.0,%s,,,A" % (hhmmss, lat, stamp))
        lines.append("I/CanLogger( 812): %s" % rmc)
        share = i / (fixes - 1)
        can = "$PCAN,C,GET,R1500,S%.1f,T%.1f,L%.1f,*" % (
            30.0 + i, odometer[0] + share * (odometer[1] - odometer[0]), fuel[0] + share * (fuel[1] - fuel[0]))
        lines.append("I/CanLogger( 812): %s" % can)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


class LoadRunTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="jm-load-")
        self.records = os.path.join(self.dir, "records")
        os.mkdir(self.records)
        self.workbook = os.path.join(self.dir, "book.xls")
        self.log = os.path.join(self.dir, "requests.log")
        self.server = subprocess.Popen(
            [sys.executable, FAKE_SERVER, "--log", self.log, "--lifetime", "60"],
            stdout=subprocess.PIPE, text=True)
        self.port = int(self.server.stdout.readline())
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        TMPDIR=os.path.join(self.dir, "tmp"))
        os.mkdir(self.env["TMPDIR"])

    def tearDown(self):
        self.server.kill()
        self.server.wait()
        self.server.stdout.close()
        shutil.rmtree(self.dir)

    def load(self, *extra, folder=None):
        return subprocess.run(
            [JIZDOMAT, "load", folder or self.records, "--workbook", self.workbook,
             "--nominatim-url", "http://127.0.0.1:%d/" % self.port, *extra],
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
        with open(self.log, encoding="utf-8") as f:
            requests = f.read().splitlines()
        self.assertEqual(len(requests), 6)

    def test_a_second_run_appends_below_the_first(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        self.assertEqual(self.load().returncode, 0)
        # Kept in UTC the departure time differs from the row's: a trip of its own.
        self.assertEqual(self.load("--utc").returncode, 0)
        rows = self.rows()
        self.assertEqual(len(rows), 3)
        self.assertEqual(rows[2][1], "08:00:00")  # UTC this time

    def requests(self):
        with open(self.log, encoding="utf-8") as f:
            return len(f.read().splitlines())

    def book_bytes(self):
        with open(self.workbook, "rb") as f:
            return f.read()

    def run_fill(self, row):
        """The pattern colour of column A in `row`: 31 marks the first row of a run, 30 the last."""
        book = xlrd.open_workbook(self.workbook, formatting_info=True)
        xf = book.xf_list[book.sheet_by_index(0).cell_xf_index(row, 0)]
        return xf.background.pattern_colour_index

    def test_trips_already_in_the_book_are_left_out(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        record_file(os.path.join(self.records, "b.clb"), "150713", 9 * 3600)
        first = self.load()
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertNotIn("už obsahuje", first.stderr)
        self.assertEqual(self.requests(), 4)
        before = self.book_bytes()

        # All there: no request, no save, one message, and the run still ends well.
        result = self.load()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Jízdy, které kniha jízd už obsahuje, se znovu nezapisují: 2", result.stderr)
        self.assertRegex(result.stderr.splitlines()[-1], r"^Doba zpracování \d+$")
        self.assertEqual(self.requests(), 4)
        self.assertEqual(self.book_bytes(), before)

        # Some there: the same files copied to another folder count as the same
        # trips; only the new ones are looked up, and they carry the run's fills.
        other = os.path.join(self.dir, "copied")
        shutil.copytree(self.records, other)
        record_file(os.path.join(other, "c.clb"), "150713", 10 * 3600)
        record_file(os.path.join(other, "d.clb"), "150713", 11 * 3600)
        result = self.load(folder=other)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("se znovu nezapisují: 2", result.stderr)
        self.assertEqual(self.requests(), 8)
        rows = self.rows()
        self.assertEqual([os.path.basename(r[13]) for r in rows[1:]], ["a.clb", "b.clb", "c.clb", "d.clb"])
        self.assertEqual([self.run_fill(row) for row in (3, 4)], [31, 30])

        # --again appends them all once more, as before this check existed.
        result = self.load("--again", folder=other)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("už obsahuje", result.stderr)
        self.assertEqual(len(self.rows()), 9)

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

    def test_a_bad_fix_is_skipped_and_every_trip_is_appended(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        record_file(os.path.join(self.records, "b.clb"), "150713", 9 * 3600, bad_date="000113")
        record_file(os.path.join(self.records, "c.clb"), "150713", 10 * 3600)
        result = self.load()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([os.path.basename(p) for p in result.stdout.splitlines()], ["a.clb", "b.clb", "c.clb"])
        lines = result.stderr.splitlines()
        self.assertEqual(lines[0], os.path.join(self.records, "b.clb") + ':24: GPS fix skipped: its date "000113" '
                                   'and time "090011" are not a valid date and time')
        self.assertRegex(lines[-1], r"^Doba zpracování \d+$")
        rows = self.rows()
        self.assertEqual([os.path.basename(r[13]) for r in rows[1:]], ["a.clb", "b.clb", "c.clb"])
        # b arrives with its last good fix, 09:00:10 UTC.
        self.assertIn("11:00:10", rows[2])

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
    JIZDOMAT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)

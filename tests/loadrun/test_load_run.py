#!/usr/bin/python3
"""End-to-end tests of `jizdomat load`: record files in, trip-book rows out.

The lookups go to a stand-in Nominatim on 127.0.0.1; the workbook is read
back with xlrd, a reader independent of ours.
Usage: test_load_run.py PATH/TO/jizdomat
"""
import functools
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

import xlrd

JIZDOMAT = None
HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_SERVER = os.path.join(HERE, "..", "support", "fake_nominatim.py")


def nmea(body):
    checksum = functools.reduce(lambda a, c: a ^ ord(c), body, 0)
    return "$%s*%02X" % (body, checksum)


def record_file(path, date, start_seconds, fixes=12, fuel=(40.0, 38.0), odometer=(1000.0, 1010.0),
                bad_date=None, lon="01636.5000"):
    """A record file of one drive: a fix and a CAN sentence each second, northwards along `lon`."""
    lines = ["garbage before the first entry"]
    for i in range(fixes):
        t = start_seconds + i
        hhmmss = "%02d%02d%02d" % (t // 3600, t // 60 % 60, t % 60)
        lat = "4911.%04d" % (1000 + 10 * i)
        stamp = bad_date if (bad_date and i == fixes - 1) else date
        rmc = nmea("GPRMC,%s,A,%s,N,%s,E,20.0,90.0,%s,,,A" % (hhmmss, lat, lon, stamp))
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
                        XDG_CACHE_HOME=os.path.join(self.dir, "cache"),
                        XDG_DATA_HOME=os.path.join(self.dir, "data"), TMPDIR=os.path.join(self.dir, "tmp"))
        os.mkdir(self.env["TMPDIR"])

    def tearDown(self):
        self.server.kill()
        self.server.wait()
        self.server.stdout.close()
        shutil.rmtree(self.dir)

    def command(self, *extra, folder=None, port=None):
        return [JIZDOMAT, "load", folder or self.records, "--workbook", self.workbook,
                "--nominatim-url", "http://127.0.0.1:%d/" % (port or self.port), *extra]

    def load(self, *extra, folder=None, port=None):
        return subprocess.run(self.command(*extra, folder=folder, port=port),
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
        # The three trips start and end 20 m apart at the same place: the server is
        # asked for the first departure, the cache gives the other five.
        self.assertEqual(self.requests(), 1)
        self.assertIn("Addresses: 0 from named places, 5 from the cache, 1 from the server, 0 failed.",
                      result.stderr.splitlines())

    def requests(self):
        if not os.path.exists(self.log):
            return 0
        with open(self.log, encoding="utf-8") as f:
            return len(f.read().splitlines())

    def test_named_places_then_the_cache_then_the_server_and_no_cache_on_request(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        # a.clb leaves from 49.185 N 16.608333 E and arrives 20 m north of it.
        places = [JIZDOMAT, "places", "add", "Domov", "49.185", "16.608333", "--radius", "10"]
        self.assertEqual(subprocess.run(places, env=self.env).returncode, 0)
        cases = [  # extra options, requests made, the counts line
            ([], 1, "Addresses: 1 from named places, 0 from the cache, 1 from the server, 0 failed."),
            ([], 0, "Addresses: 1 from named places, 1 from the cache, 0 from the server, 0 failed."),
            (["--no-cache"], 1, "Addresses: 1 from named places, 0 from the cache, 1 from the server, 0 failed."),
        ]
        for extra, requests, counts in cases:
            before = self.requests()
            result = self.load(*extra)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(self.requests() - before, requests, extra)
            self.assertIn(counts, result.stderr.splitlines())
        self.assertEqual([r[2] for r in self.rows()[1:]], ["Domov"] * 3)
        self.assertTrue(all(r[5].startswith("Náměstí Svobody 49.18") for r in self.rows()[1:]))
        for name in os.listdir(os.path.join(self.dir, "cache", "KORDEX", "JizdomatMini")):
            path = os.path.join(self.dir, "cache", "KORDEX", "JizdomatMini", name)
            self.assertEqual(os.stat(path).st_mode & 0o777, 0o600, name)

    def test_two_loads_at_once_share_the_cache(self):
        for i in range(6):  # trips far apart: each departure a request, its arrival 20 m on from the cache
            record_file(os.path.join(self.records, "t%d.clb" % i), "150713", (8 + i) * 3600,
                        lon="01%d36.5000" % (i + 1))
        runs = [subprocess.Popen(self.command("--workbook", os.path.join(self.dir, "book%d.xls" % n)),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=self.env)
                for n in range(2)]
        for run in runs:
            _, stderr = run.communicate(timeout=120)
            self.assertEqual(run.returncode, 0, stderr)
            self.assertNotIn("cache", stderr.replace("from the cache", ""))  # no warning
        # Python's own SQLite reads the cache: sound, one place per position asked.
        cache = sqlite3.connect(os.path.join(self.dir, "cache", "KORDEX", "JizdomatMini", "places.sqlite"))
        try:
            self.assertEqual(cache.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
            texts = [row[0] for row in cache.execute("SELECT display_name FROM place ORDER BY lon")]
        finally:
            cache.close()
        self.assertGreaterEqual(len(texts), 6)
        self.assertTrue(all(t.startswith("Náměstí Svobody 49.18") for t in texts), texts)
        before = self.requests()
        self.assertEqual(self.load().returncode, 0)
        self.assertEqual(self.requests(), before, "a third run found every place in the cache")

    def test_reuse_distance_comes_from_the_profile(self):
        # a.clb arrives 20 m from where it left.
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "KORDEX")
        os.makedirs(config)
        for reuse, requests in (("0", 2), ("19.5", 2), ("20.5", 1), ("-3", 1), ("near", 1)):
            with self.subTest(reuse=reuse):
                with open(os.path.join(config, "JizdomatMini.conf"), "w", encoding="utf-8") as f:
                    f.write("[JizdomatMini]\nPlaceReuseMeters=%s\n" % reuse)
                shutil.rmtree(self.env["XDG_CACHE_HOME"], ignore_errors=True)
                before = self.requests()
                self.assertEqual(self.load().returncode, 0)
                self.assertEqual(self.requests() - before, requests)

    def test_ctrl_c_during_the_lookups_leaves_the_book_as_it_was(self):
        slow_log = os.path.join(self.dir, "slow.log")
        slow = subprocess.Popen([sys.executable, FAKE_SERVER, "--log", slow_log, "--lifetime", "60",
                                 "--delay", "0.3"], stdout=subprocess.PIPE, text=True)
        try:
            port = int(slow.stdout.readline())
            record_file(os.path.join(self.records, "a.clb"), "150713", 6 * 3600)
            self.assertEqual(self.load(port=port).returncode, 0)
            with open(self.workbook, "rb") as f:
                before = f.read()
            for i in range(5):  # trips far apart: each a request, its arrival 20 m on from the cache
                record_file(os.path.join(self.records, "t%d.clb" % i), "150713", (8 + i) * 3600,
                            lon="01%d36.5000" % (i + 1))
            os.remove(slow_log)
            run = subprocess.Popen(self.command(port=port), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, env=self.env)
            deadline = time.monotonic() + 30
            while not (os.path.exists(slow_log) and os.path.getsize(slow_log) > 0):
                self.assertLess(time.monotonic(), deadline, "no lookup reached the server")
                time.sleep(0.01)
            run.send_signal(signal.SIGINT)
            _, stderr = run.communicate(timeout=60)
            self.assertEqual(run.returncode, 130, stderr)
            self.assertNotIn("Doba zpracování", stderr)
            with open(self.workbook, "rb") as f:
                self.assertEqual(f.read(), before)
            with open(slow_log, encoding="utf-8") as f:
                asked = len(f.read().splitlines())
            self.assertLess(asked, 5, "the run went on after Ctrl-C")
            # What the server answered before the stop was kept: the next run asks only the rest.
            self.assertEqual(self.load(port=port).returncode, 0)
            with open(slow_log, encoding="utf-8") as f:
                self.assertEqual(len(f.read().splitlines()), 5)
        finally:
            slow.kill()
            slow.wait()
            slow.stdout.close()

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
        for args in (["load"], ["load", self.records, "--server", "google"], ["load", "a", "b"],
                     ["load", self.records, "--no-cache=yes"]):
            result = subprocess.run([JIZDOMAT, *args], capture_output=True, text=True, env=self.env)
            self.assertEqual(result.returncode, 2, args)


if __name__ == "__main__":
    JIZDOMAT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)

#!/usr/bin/python3
"""End-to-end tests of `jizdomat load`: record files in, trip-book rows out.

The lookups go to a stand-in Nominatim on 127.0.0.1; the workbook is read
back with xlrd, a reader independent of ours.
Usage: test_load_run.py PATH/TO/jizdomat
"""
import ctypes
import os
import pty
import select
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import time
import unittest

import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import (FAKE_NOMINATIM, FakeNominatim, main, private_environment, temp_folder,  # noqa: E402
                           write_record_file)

JIZDOMAT = None


def record_file(path, date, start_seconds, fuel=(40.0, 38.0), odometer=(1000.0, 1010.0), bad_date=None,
                lon="01636.5000"):
    """A record file of one drive of 12 fixes northwards along `lon`: CAN values
    after each fix, the odometer and the fuel moving evenly between their first
    and last readings."""
    def can(i):
        share = i / 11
        return "R1500,S%.1f,T%.1f,L%.1f" % (30.0 + i, odometer[0] + share * (odometer[1] - odometer[0]),
                                            fuel[0] + share * (fuel[1] - fuel[0]))
    write_record_file(path, date, start_seconds, can=can, last_date=bad_date, lon=lon)


class Watch:
    """The kernel's events (inotify) on one file, or on the files of a folder,
    as (mask, name) pairs. Closes are watched with opens: the kernel folds an
    event into the same one just before it, but not across a close."""
    IN_MODIFY = 0x2
    IN_CLOSE_WRITE = 0x8
    IN_CLOSE_NOWRITE = 0x10
    IN_OPEN = 0x20
    IN_CREATE = 0x100

    def __init__(self, path, mask):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, os.fsencode(path), mask) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        os.close(self.fd)

    def events(self):
        """The events so far, none when there are none."""
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return []
        found = []
        offset = 0
        while offset < len(data):
            _, mask, _, length = struct.unpack_from("iIII", data, offset)
            name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
            found.append((mask, name))
            offset += 16 + length
        return found

    def wait_for(self, wanted, process):
        """Waits for an event that `wanted(mask, name)` accepts, or for `process` to end."""
        while process.poll() is None:
            select.select([self.fd], [], [], 0.05)
            if any(wanted(mask, name) for mask, name in self.events()):
                return


class LoadRunTest(unittest.TestCase):
    def setUp(self):
        self.dir = temp_folder(self, "jm-load-")
        self.records = os.path.join(self.dir, "records")
        os.mkdir(self.records)
        self.workbook = os.path.join(self.dir, "book.xls")
        self.server = FakeNominatim(self, self.dir)
        self.port = self.server.port
        self.env = private_environment(self.dir)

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
        return len(self.server.requests())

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
            result = self.load("--again", *extra)  # the same trip each time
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
                self.assertEqual(self.load("--again").returncode, 0)
                self.assertEqual(self.requests() - before, requests)

    def test_ctrl_c_during_the_lookups_leaves_the_book_as_it_was(self):
        slow = FakeNominatim(self, self.dir, delay=0.3, log_name="slow.log")
        slow_log = slow.log
        try:
            port = slow.port
            record_file(os.path.join(self.records, "a.clb"), "150713", 6 * 3600)
            self.assertEqual(self.load(port=port).returncode, 0)
            with open(self.workbook, "rb") as f:
                before = f.read()
            for i in range(5):  # trips far apart: each a request, its arrival 20 m on from the cache
                record_file(os.path.join(self.records, "t%d.clb" % i), "150713", (8 + i) * 3600,
                            lon="01%d36.5000" % (i + 1))
            taken = len(slow.requests())
            os.remove(slow_log)
            run = subprocess.Popen(self.command(port=port), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, env=self.env)
            slow.wait_for_requests(taken + 1)
            run.send_signal(signal.SIGINT)
            _, stderr = run.communicate(timeout=60)
            self.assertEqual(run.returncode, 130, stderr)
            self.assertNotIn("Doba zpracování", stderr)
            self.assertEqual(stderr.splitlines()[-1], "Načítání bylo zastaveno. Kniha jízd zůstala beze změny.")
            with open(self.workbook, "rb") as f:
                self.assertEqual(f.read(), before)
            with open(slow_log, encoding="utf-8") as f:
                asked = len(f.read().splitlines())
            self.assertLess(asked, 5, "the run went on after Ctrl-C")
            # What the server answered before the stop was kept: the next run asks only the rest,
            # and again the one that the stop cut off, if there was one in flight.
            self.assertEqual(self.load(port=port).returncode, 0)
            with open(slow_log, encoding="utf-8") as f:
                again = len(f.read().splitlines()) - asked
            self.assertIn(again, (5 - asked, 5 - asked + 1))
        finally:
            slow.stop()

    def test_ctrl_c_on_a_terminal_ends_the_progress_line_and_says_so(self):
        slow = FakeNominatim(self, self.dir, delay=0.3, log_name="slow.log")
        port = slow.port
        for i in range(5):
            record_file(os.path.join(self.records, "t%d.clb" % i), "150713", (8 + i) * 3600,
                        lon="01%d36.5000" % (i + 1))
        # stderr is a terminal: the run shows its progress on one line, rewritten in place.
        master, slave = pty.openpty()
        run = subprocess.Popen(self.command(port=port), stdout=subprocess.DEVNULL, stderr=slave, env=self.env)
        os.close(slave)
        slow.wait_for_requests(1)
        run.send_signal(signal.SIGINT)
        self.assertEqual(run.wait(timeout=60), 130)
        said = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's other end is closed
                break
            if not chunk:
                break
            said += chunk
        os.close(master)
        text = said.decode("utf-8")
        self.assertIn("\rLooking up places", text)
        self.assertTrue(text.endswith("\nNačítání bylo zastaveno. Kniha jízd zůstala beze změny.\r\n"), repr(text))
        self.assertNotIn("5 of 10Načítání", text.replace("\r\n", "\n"))

    def test_a_stop_reaches_the_lookup_in_flight_and_leaves_no_file(self):
        # A server whose answer never ends, a byte at a time so that it never
        # stalls, and a lookup deadline of an hour: only a stop ends the lookup,
        # so a run that ends at all was ended by its stop.
        trickle_log = os.path.join(self.dir, "trickle.log")
        trickle = subprocess.Popen([sys.executable, FAKE_NOMINATIM, "--log", trickle_log, "--lifetime", "120",
                                    "--trickle"], stdout=subprocess.PIPE, text=True)
        self.addCleanup(trickle.stdout.close)
        self.addCleanup(trickle.wait)
        self.addCleanup(trickle.kill)
        port = int(trickle.stdout.readline())
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "KORDEX")
        os.makedirs(config)
        with open(os.path.join(config, "JizdomatMini.conf"), "w", encoding="utf-8") as f:
            f.write("[JizdomatMini]\nLookupDeadlineSeconds=3600\n")
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        for signal_number, code in ((signal.SIGINT, 130), (signal.SIGKILL, -signal.SIGKILL)):
            with self.subTest(signal.Signals(signal_number).name):
                if os.path.exists(trickle_log):
                    os.remove(trickle_log)
                run = subprocess.Popen(self.command("--no-cache", port=port), stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True, env=self.env)
                self.wait_for_a_request(trickle_log, run)
                run.send_signal(signal_number)
                _, stderr = run.communicate(timeout=60)
                self.assertEqual(run.returncode, code, stderr)
                self.assertFalse(os.path.exists(self.workbook))
                self.assertEqual(os.listdir(self.env["TMPDIR"]), [], "a file of the lookup was left behind")

    def wait_for_a_request(self, log, run):
        """Waits until the server at `log` has been asked, while `run` goes on."""
        while not (os.path.exists(log) and os.path.getsize(log) > 0):
            self.assertIsNone(run.poll(), "the run ended before its first lookup")
            time.sleep(0.01)

    def test_a_second_run_appends_below_the_first(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        self.assertEqual(self.load().returncode, 0)
        # The same trip in UTC this time is still the trip of the row: not appended again.
        result = self.load("--utc")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("se znovu nezapisují: 1", result.stderr)
        self.assertEqual(len(self.rows()), 2)
        record_file(os.path.join(self.records, "b.clb"), "150713", 9 * 3600)
        self.assertEqual(self.load("--utc").returncode, 0)
        rows = self.rows()
        self.assertEqual(len(rows), 3)
        self.assertEqual(rows[1][1], "10:00:00")  # Central European summer time
        self.assertEqual(rows[2][1], "09:00:00")  # UTC this time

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
        # Without the place cache every trip that is looked up costs two requests.
        first = self.load("--no-cache")
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertNotIn("už obsahuje", first.stderr)
        self.assertEqual(self.requests(), 4)
        before = self.book_bytes()

        # All there: no request, no save, one message, and the run still ends well.
        result = self.load("--no-cache")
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
        result = self.load("--no-cache", folder=other)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("se znovu nezapisují: 2", result.stderr)
        self.assertEqual(self.requests(), 8)
        rows = self.rows()
        self.assertEqual([os.path.basename(r[13]) for r in rows[1:]], ["a.clb", "b.clb", "c.clb", "d.clb"])
        self.assertEqual([self.run_fill(row) for row in (3, 4)], [31, 30])

        # --again appends them all once more, as before this check existed.
        result = self.load("--again", "--no-cache", folder=other)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("už obsahuje", result.stderr)
        self.assertEqual(len(self.rows()), 9)

    def test_folder_and_book_named_in_bytes_that_are_not_utf8(self):
        folder = os.path.join(os.fsencode(self.dir), b"karta-\xe9\xff")
        record_file(os.fsdecode(os.path.join(folder, b"a.clb")), "150713", 8 * 3600)
        book = os.path.join(folder, b"kniha-\xe9.xls")
        result = subprocess.run([os.fsencode(JIZDOMAT), b"load", folder, b"--workbook", book, b"--nominatim-url",
                                 self.server.base_url.encode()], capture_output=True, env=self.env, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, os.path.join(folder, b"a.clb") + b"\n")
        self.assertEqual(xlrd.open_workbook(os.fsdecode(book)).sheet_by_index(0).nrows, 2)

    def test_a_load_reads_the_book_once(self):
        # The checks, the trips already booked and the new rows all work on the
        # book as it was read once; the kernel tells each time the file is opened.
        # The count is the behaviour here, as a request count is for the server:
        # no outcome tells one reading of an unchanged book from two.
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        self.assertEqual(self.load().returncode, 0)
        record_file(os.path.join(self.records, "b.clb"), "150713", 9 * 3600)
        with Watch(self.workbook, Watch.IN_OPEN | Watch.IN_CLOSE_NOWRITE) as watch:
            result = self.load()
            opened = sum(bool(mask & Watch.IN_OPEN) for mask, _ in watch.events())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(self.rows()), 3)
        self.assertEqual(opened, 1)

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
        self.assertEqual(lines[0], os.path.join(self.records, "b.clb") + ':24: poloha GPS přeskočena: datum "000113" '
                                   'a čas "090011.00" nejsou platné datum a čas.')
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

    def test_two_runs_started_together_both_keep_their_rows(self):
        folders = []
        for name, hour in (("first", 6), ("second", 12)):
            folder = os.path.join(self.dir, name)
            os.mkdir(folder)
            for i in range(3):
                record_file(os.path.join(folder, "%s%d.clb" % (name, i)), "150713", (hour + i) * 3600)
            folders.append(folder)
        runs = [subprocess.Popen(
            [JIZDOMAT, "load", folder, "--workbook", self.workbook,
             "--nominatim-url", "http://127.0.0.1:%d/" % self.port],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=self.env) for folder in folders]
        for run in runs:
            out, err = run.communicate(timeout=120)
            self.assertEqual(run.returncode, 0, err)
        files = sorted(os.path.basename(r[13]) for r in self.rows()[1:])
        self.assertEqual(files, ["first0.clb", "first1.clb", "first2.clb", "second0.clb", "second1.clb", "second2.clb"])
        # Nothing of the runs stays beside the book.
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith(".book.xls")), [])

    def test_a_book_open_in_a_spreadsheet_program_is_left_alone(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        self.assertEqual(self.load().returncode, 0)
        with open(self.workbook, "rb") as f:
            before = f.read()
        requests = self.requests()
        cases = [
            (".~lock.book.xls#", b",jana,notebook,15.12.2026 08:00,file:///home/jana/.config/libreoffice/4;",
             "LibreOffice (uživatel jana)"),
            (".~lock.book.xls#", b"Jana Nov\xc3\xa1kov\xc3\xa1,jana,notebook,15.12.2026 08:00,x;",
             "LibreOffice (uživatel Jana Nováková)"),
            ("~$book.xls", bytes([4]) + b"Jana" + bytes(49), "Excel (uživatel Jana)"),
            # Control characters in the name are shown, never sent to the terminal.
            (".~lock.book.xls#", b"\x1b[2J\x1b[31mJana\x07\xc2\x9b0m\x7f,jana,notebook,x,y;",
             "LibreOffice (uživatel \\x1B[2J\\x1B[31mJana\\x07\\u009B0m\\x7F)"),
        ]
        for name, contents, said in cases:
            lock = os.path.join(self.dir, name)
            with open(lock, "wb") as f:
                f.write(contents)
            result = self.load()
            os.remove(lock)
            self.assertEqual(result.returncode, 1, name)
            self.assertIn(said, result.stderr)
            self.assertNotRegex(result.stderr, "[\x00-\x09\x0b-\x1f\x7f\x80-\x9f]")
            self.assertIn(lock, result.stderr)
            with open(self.workbook, "rb") as f:
                self.assertEqual(f.read(), before, name)
            self.assertEqual(self.requests(), requests, name)

    def test_a_run_that_could_not_save_fails_before_any_request(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        full_sheet = os.path.join(self.dir, "full.gnumeric")
        with open(full_sheet, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0"?><gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
                    "<gnm:SheetNameIndex><gnm:SheetName>Jizdomat</gnm:SheetName></gnm:SheetNameIndex>"
                    "<gnm:Sheets><gnm:Sheet><gnm:Name>Jizdomat</gnm:Name><gnm:MaxCol>1</gnm:MaxCol>"
                    '<gnm:MaxRow>65536</gnm:MaxRow><gnm:Cells><gnm:Cell Row="65535" Col="0" ValueType="60">'
                    "last</gnm:Cell></gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>")

        def full(path):
            subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:excel_biff8", full_sheet, path],
                           check=True, capture_output=True)

        def not_a_workbook(path):
            with open(path, "wb") as f:
                f.write(b"not a workbook")

        def hard_linked(path):
            self.assertEqual(self.load("--workbook", path).returncode, 0)
            os.link(path, path + ".copy")

        def read_only(path):
            self.assertEqual(self.load("--workbook", path).returncode, 0)
            os.chmod(path, 0o444)

        cases = [
            ("no workbook chosen", None, lambda path: None, "Není zvolen sešit knihy jízd"),
            ("a missing folder", os.path.join(self.dir, "gone", "book.xls"), lambda path: None, "neexistuje"),
            ("a file that is no workbook", None, not_a_workbook, "Excel 97-2003"),
            ("a full first sheet", None, full, "se nevejde 1 jízda"),
            ("a read-only book", None, read_only, "jen pro čtení"),
            ("a hard-linked book", None, hard_linked, "2 pevné odkazy"),
            ("a folder", None, os.mkdir, "je to složka"),
            ("a FIFO", None, os.mkfifo, "pojmenovaná roura (FIFO)"),
            ("a device", "/dev/null", lambda path: None, "je to zařízení"),
            # 240 bytes fit the folder, the save's new file ".NAME.PID.NNNNNN.tmp" does not.
            ("a name too long for the save", os.path.join(self.dir, "k" * 236 + ".xls"), lambda path: None,
             "příliš dlouhý"),
        ]
        for name, path, prepare, said in cases:
            with self.subTest(name):
                path = path or os.path.join(self.dir, name.replace(" ", "-") + ".xls")
                prepare(path)
                before = os.stat(path) if os.path.exists(path) else None
                requests = self.requests()
                workbook = [] if name == "no workbook chosen" else ["--workbook", path]
                result = subprocess.run(
                    [JIZDOMAT, "load", self.records, *workbook,
                     "--nominatim-url", "http://127.0.0.1:%d/" % self.port],
                    capture_output=True, text=True, env=self.env, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(said, result.stderr)
                self.assertEqual(self.requests(), requests)
                self.assertEqual(result.stdout, "")  # not one file analysed
                if before is not None:
                    after = os.stat(path)
                    self.assertEqual((after.st_ino, after.st_mtime_ns, after.st_mode),
                                     (before.st_ino, before.st_mtime_ns, before.st_mode))

    def test_a_workbook_path_that_leads_nowhere_fails_naming_it(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        loop = os.path.join(self.dir, "loop.xls")
        os.symlink(loop + ".other", loop)
        os.symlink(loop, loop + ".other")
        gone = os.path.join(self.dir, "gone")
        os.mkdir(gone)
        cases = [
            ("a loop of links", [], loop),
            # A relative path, the working folder deleted under the program.
            ("a deleted working folder", ["/bin/sh", "-c", 'cd "$0" && /bin/rmdir "$0" && exec "$@"', gone], "book.xls"),
        ]
        for name, prefix, workbook in cases:
            with self.subTest(name):
                result = subprocess.run(
                    [*prefix, JIZDOMAT, "load", self.records, "--workbook", workbook,
                     "--nominatim-url", "http://127.0.0.1:%d/" % self.port],
                    capture_output=True, text=True, env=self.env, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn('"%s"' % workbook, result.stderr)
                self.assertEqual(self.requests(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "book.xls")))

    def as_nobody(self, *args):
        return subprocess.run(
            ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", JIZDOMAT, "load", *args,
             "--nominatim-url", "http://127.0.0.1:%d/" % self.port],
            capture_output=True, text=True, env=self.env, timeout=60)

    def open_to_nobody(self):
        os.chmod(self.dir, 0o777)
        os.chmod(self.env["TMPDIR"], 0o777)
        os.chmod(self.records, 0o755)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "acts as another user: needs root")
    def test_permissions_and_ownership_are_kept_or_the_save_refused(self):
        self.open_to_nobody()
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        nobody, nogroup = 65534, 65534
        locked = os.path.join(self.dir, "locked")
        os.mkdir(locked, 0o755)
        cases = [
            # (who saves, folder, owner, group, mode, refusal or None)
            ("nobody", self.dir, 0, 0, 0o644, "nemáte právo zápisu"),
            ("nobody", self.dir, 0, nogroup, 0o664, "patří uživateli root"),
            ("nobody", locked, nobody, nogroup, 0o666, "do složky"),
            ("nobody", self.dir, nobody, nogroup, 0o640, None),
            ("root", self.dir, nobody, nogroup, 0o640, None),
            ("root", self.dir, nobody, 0, 0o604, None),
        ]
        for number, (who, folder, owner, group, mode, refusal) in enumerate(cases):
            with self.subTest(who=who, owner=owner, group=group, mode=oct(mode)):
                book = os.path.join(folder, "book%d.xls" % number)
                self.assertEqual(self.load("--workbook", book).returncode, 0)
                os.chown(book, owner, group)
                os.chmod(book, mode)
                with open(book, "rb") as f:
                    before = f.read()
                # --again: the same trip once more, so that a save is due.
                run = self.as_nobody if who == "nobody" else self.load
                result = (run(self.records, "--workbook", book, "--again") if who == "nobody"
                          else run("--workbook", book, "--again"))
                after = os.stat(book)
                self.assertEqual((after.st_uid, after.st_gid, after.st_mode & 0o7777), (owner, group, mode))
                if refusal:
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(refusal, result.stderr)
                    with open(book, "rb") as f:
                        self.assertEqual(f.read(), before)
                else:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(len(xlrd.open_workbook(book).sheet_by_index(0).col_values(0)), 3)

    def test_a_dangling_link_gets_its_book_created_at_its_target(self):
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        os.mkdir(os.path.join(self.dir, "books"))
        os.symlink("books/real.xls", self.workbook)
        self.assertEqual(self.load().returncode, 0)
        self.assertEqual(self.load("--again").returncode, 0)
        self.assertTrue(os.path.islink(self.workbook))
        self.assertEqual(len(self.rows()), 3)
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "books"))), ["real.xls"])

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "root reads everything: runs as nobody")
    def test_an_unreadable_record_file_or_subfolder_is_named_and_the_run_goes_on(self):
        self.open_to_nobody()
        for sub in ("first", "second", "third"):
            os.mkdir(os.path.join(self.records, sub), 0o755)
            record_file(os.path.join(self.records, sub, "a.clb"), "150713", 8 * 3600)
            record_file(os.path.join(self.records, sub, "b.clb"), "150713", 9 * 3600)
        os.chmod(os.path.join(self.records, "second", "b.clb"), 0)
        os.chmod(os.path.join(self.records, "third"), 0)
        book = os.path.join(self.dir, "nobody.xls")
        result = self.as_nobody(self.records, "--workbook", book)
        self.assertEqual(result.returncode, 0, result.stderr)
        warnings = [line for line in result.stderr.splitlines() if "nelze přečíst" in line]
        self.assertEqual(len(warnings), 2, result.stderr)
        self.assertTrue(warnings[0].startswith(os.path.join(self.records, "second", "b.clb") + ": "), warnings)
        self.assertTrue(warnings[1].startswith(os.path.join(self.records, "third") + ": "), warnings)
        self.assertEqual(len(xlrd.open_workbook(book).sheet_by_index(0).col_values(0)), 4)

    def test_ctrl_c_and_sigterm_during_a_save_leave_no_new_file_beside_the_book(self):
        # A big book (30,000 rows) made by Gnumeric, so that its save takes a while.
        source = os.path.join(self.dir, "big.gnumeric")
        cells = "".join('<gnm:Cell Row="%d" Col="%d" ValueType="60">text %d %d</gnm:Cell>' % (r, c, r, c)
                        for r in range(30000) for c in range(4))
        with open(source, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0"?><gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
                    "<gnm:SheetNameIndex><gnm:SheetName>Jizdomat</gnm:SheetName></gnm:SheetNameIndex>"
                    "<gnm:Sheets><gnm:Sheet><gnm:Name>Jizdomat</gnm:Name><gnm:MaxCol>4</gnm:MaxCol>"
                    "<gnm:MaxRow>65536</gnm:MaxRow><gnm:Cells>%s</gnm:Cells></gnm:Sheet></gnm:Sheets>"
                    "</gnm:Workbook>" % cells)
        subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:excel_biff8", source, self.workbook],
                       check=True, capture_output=True)
        record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        command = [JIZDOMAT, "load", self.records, "--workbook", self.workbook,
                   "--nominatim-url", "http://127.0.0.1:%d/" % self.port]

        def contents():
            with open(self.workbook, "rb") as f:
                return f.read()

        # The first run also makes the stores, so that every attempt does the same work.
        self.assertEqual(subprocess.run(command, capture_output=True, env=self.env).returncode, 0)

        # The points of the run the kernel tells of: the lock file opened, then
        # the save's new file beside the book made, written to, and closed just
        # before its rename.
        def new_file(event):
            return lambda mask, name: bool(mask & event) and name.startswith(".book.xls.") and name.endswith(".tmp")
        points = [lambda mask, name: bool(mask & Watch.IN_OPEN) and name == ".book.xls.jizdomat-lock",
                  new_file(Watch.IN_CREATE), new_file(Watch.IN_MODIFY), new_file(Watch.IN_CLOSE_WRITE)]
        outcomes = {}
        for attempt in range(16):
            # A new trip each time, so that every run saves the book: a run with
            # nothing new saves nothing.
            record_file(os.path.join(self.records, "b%02d.clb" % attempt), "150713", 9 * 3600 + 600 * attempt)
            before = contents()
            signal_number = signal.SIGINT if attempt // len(points) % 2 else signal.SIGTERM
            with Watch(self.dir, Watch.IN_CREATE | Watch.IN_OPEN | Watch.IN_MODIFY | Watch.IN_CLOSE_WRITE) as watch:
                run = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
                watch.wait_for(points[attempt % len(points)], run)
                run.send_signal(signal_number)
            code = run.wait(timeout=60)
            outcomes[code] = outcomes.get(code, 0) + 1
            self.assertIn(code, (0, 130, -signal_number))
            if code != 0:
                self.assertEqual(contents(), before, "a stopped run changed the book")
            # A lock file may stay only after a run killed by the signal itself.
            self.assertIn(sorted(n for n in os.listdir(self.dir) if n.startswith(".book.xls")),
                          ([], [".book.xls.jizdomat-lock"]) if code < 0 else ([],),
                          "attempt %d ended %d" % (attempt, code))
        print("outcomes by exit status:", outcomes, file=sys.stderr)
        # Signalled at points before the rename, some runs must have been stopped.
        self.assertTrue(any(code != 0 for code in outcomes), "no attempt was stopped: %s" % outcomes)

    def test_usage_errors(self):
        for args in (["load"], ["load", self.records, "--server", "google"], ["load", "a", "b"],
                     ["load", self.records, "--workbook"], ["load", self.records, "--nominatim-url"],
                     ["load", self.records, "--server"], ["load", self.records, "--workbook="],
                     ["load", self.records, "--no-cache=yes"]):
            result = subprocess.run([JIZDOMAT, *args], capture_output=True, text=True, env=self.env)
            self.assertEqual(result.returncode, 2, args)
        self.assertEqual(self.requests(), 0)
        result = subprocess.run([JIZDOMAT, "load", "--help"], capture_output=True, text=True, env=self.env)
        self.assertTrue(result.stdout.startswith("Usage: jizdomat load [options] FOLDER\n"), result.stdout)


if __name__ == "__main__":
    main(globals(), "JIZDOMAT")

#!/usr/bin/python3
"""End-to-end tests of `jizdomat load --server offline` and of the "?" places
that a later Load completes: the offline places shipped in the build tree, the
stand-in Nominatim on 127.0.0.1, the workbook read back with xlrd.

Usage: test_offline_places.py PATH/TO/jizdomat PATH/TO/Makefile
"""
import os
import re
import signal
import subprocess
import sys
import unittest

import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import (FakeNominatim, main, private_environment, temp_folder,  # noqa: E402
                           write_record_file)

JIZDOMAT = None
MAKEFILE = None
COMPLETED = "Doplněna místa dříve zapsaných jízd: "


def cells(workbook):
    """Every cell of every sheet: value, type and format, by (sheet, row, column)."""
    book = xlrd.open_workbook(workbook, formatting_info=True)
    found = {}
    for s in range(book.nsheets):
        sheet = book.sheet_by_index(s)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                found[(sheet.name, r, c)] = (cell.value, cell.ctype, cell.xf_index)
    return found


class OfflinePlacesTest(unittest.TestCase):
    def setUp(self):
        self.dir = temp_folder(self, "jm-offline-")
        self.records = os.path.join(self.dir, "records")
        self.workbook = os.path.join(self.dir, "book.xls")
        self.env = private_environment(self.dir)
        # Brno's Freedom Square, driving north.
        write_record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        write_record_file(os.path.join(self.records, "b.clb"), "150713", 10 * 3600)

    def write_profile(self, **values):
        os.makedirs(os.path.join(self.dir, "config", "KORDEX"), exist_ok=True)
        with open(os.path.join(self.dir, "config", "KORDEX", "JizdomatMini.conf"), "w") as f:
            f.write("[JizdomatMini]\n" + "".join("%s=%s\n" % item for item in values.items()))

    def load(self, *server):
        return subprocess.run([JIZDOMAT, "load", self.records, "--workbook", self.workbook, *server],
                              capture_output=True, text=True, env=self.env, timeout=120)

    def places(self):
        sheet = xlrd.open_workbook(self.workbook).sheet_by_index(0)
        return [(sheet.cell_value(r, 2), sheet.cell_value(r, 5)) for r in range(1, sheet.nrows)]

    def test_offline_load_names_the_towns_without_a_request_or_the_cache(self):
        run = self.load("--server", "offline")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.places(), [("Brno", "Brno"), ("Brno", "Brno")])
        self.assertIn("Addresses: 0 from named places, 4 from the offline places, 0 failed.", run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "cache")), "the place cache was opened")

    def test_offline_with_a_server_url_is_a_usage_error(self):
        run = self.load("--server", "offline", "--nominatim-url", "http://127.0.0.1:9/")
        self.assertEqual(run.returncode, 2)
        self.assertFalse(os.path.exists(self.workbook))

    def test_a_missing_or_damaged_places_file_is_one_message_and_the_run_goes_on(self):
        damaged = os.path.join(self.dir, "cut.jmplaces")
        with open(damaged, "wb") as f:
            f.write(b"JMPLACES\x01\x00\x00\x00")
        for path in [os.path.join(self.dir, "missing.jmplaces"), damaged]:
            with self.subTest(path=path):
                if os.path.exists(self.workbook):
                    os.remove(self.workbook)
                self.write_profile(OfflinePlacesFile=path)
                run = self.load("--server", "offline")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stderr.count(path), 1, run.stderr)
                self.assertEqual(self.places(), [("?", "?"), ("?", "?")])

    def test_a_damaged_band_found_by_a_lookup_is_one_message_and_the_run_goes_on(self):
        # The shipped file with Brno's name no longer UTF-8: it opens, and the
        # first lookup near Brno finds the damage.
        shipped = os.path.join(os.path.dirname(JIZDOMAT), "..", "share", "jizdomat", "cities500.jmplaces")
        with open(shipped, "rb") as f:
            data = f.read()
        at = data.find(b"\x04Brno")
        self.assertGreater(at, 0)
        damaged = os.path.join(self.dir, "damaged.jmplaces")
        with open(damaged, "wb") as f:
            f.write(data[:at + 2] + b"\xff" + data[at + 3:])
        self.write_profile(OfflinePlacesFile=damaged)
        run = self.load("--server", "offline")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr.count(damaged), 1, run.stderr)
        self.assertIn("not a whole places file of this program", run.stderr)
        self.assertEqual(self.places(), [("?", "?"), ("?", "?")])

    def test_a_later_load_completes_the_question_marks_and_changes_nothing_else(self):
        self.write_profile(OfflinePlacesFile=os.path.join(self.dir, "missing.jmplaces"))
        first = self.load("--server", "offline")
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertEqual(self.places(), [("?", "?"), ("?", "?")])
        before = cells(self.workbook)

        # A server that cannot be reached: the "?" stay, and the book is not saved.
        with open(self.workbook, "rb") as f:
            saved = f.read()
        unreachable = self.load("--nominatim-url", "http://127.0.0.1:9/")
        self.assertEqual(unreachable.returncode, 0, unreachable.stderr)
        self.assertNotIn(COMPLETED, unreachable.stderr)
        with open(self.workbook, "rb") as f:
            self.assertEqual(f.read(), saved, "a run that completed nothing saved the book")

        # The stand-in server knows every place: the four cells are completed.
        server = FakeNominatim(self, self.dir)
        write_record_file(os.path.join(self.records, "c.clb"), "150713", 12 * 3600)
        second = self.load("--nominatim-url", server.base_url)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn(COMPLETED + "4", second.stderr.splitlines())
        self.assertIn("Jízdy, které kniha jízd už obsahuje, se znovu nezapisují: 2", second.stderr)
        places = self.places()
        self.assertEqual(len(places), 3)
        for departure, arrival in places:
            self.assertRegex(departure, r"^Náměstí Svobody 49\.18\d+ 16\.60\d+, Brno, Česko$")
            self.assertRegex(arrival, r"^Náměstí Svobody 49\.18\d+ 16\.60\d+, Brno, Česko$")
        self.assertTrue(server.requests())  # the cache answers the positions near the first
        after = cells(self.workbook)
        for key, cell in before.items():
            if key[1] in (1, 2) and key[2] in (2, 5):
                self.assertEqual(after[key][1:], cell[1:], key)  # a text now, in the same format
            else:
                self.assertEqual(after[key], cell, key)

        # Nothing new and nothing to complete: the book is not saved again.
        with open(self.workbook, "rb") as f:
            saved = f.read()
        third = self.load("--nominatim-url", server.base_url)
        self.assertEqual(third.returncode, 0, third.stderr)
        self.assertNotIn(COMPLETED, third.stderr)
        with open(self.workbook, "rb") as f:
            self.assertEqual(f.read(), saved)

    def test_every_row_of_a_trip_written_twice_is_completed_and_counted_by_its_cells(self):
        # One record file in two subfolders of one Load: two rows of one trip, both with "?".
        twice = os.path.join(self.dir, "twice")
        for sub in ("phone", "backup"):
            write_record_file(os.path.join(twice, sub, "a.clb"), "150713", 8 * 3600)
        self.write_profile(OfflinePlacesFile=os.path.join(self.dir, "missing.jmplaces"))
        load = [JIZDOMAT, "load", twice, "--workbook", self.workbook]
        first = subprocess.run([*load, "--server", "offline"], capture_output=True, text=True, env=self.env,
                               timeout=120)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertEqual(self.places(), [("?", "?"), ("?", "?")])
        before = cells(self.workbook)

        server = FakeNominatim(self, self.dir)
        second = subprocess.run([*load, "--nominatim-url", server.base_url], capture_output=True, text=True,
                                env=self.env, timeout=120)
        self.assertEqual(second.returncode, 0, second.stderr)
        places = self.places()
        self.assertEqual(len(places), 2)
        self.assertNotIn("?", [place for row in places for place in row])
        changed = [key for key, cell in cells(self.workbook).items() if before.get(key) != cell]
        self.assertEqual(len(changed), 4, changed)
        self.assertIn(COMPLETED + str(len(changed)), second.stderr.splitlines())

    def test_ctrl_c_while_completing_leaves_the_book_as_it_was(self):
        # Four trips far apart, each place a request of its own to a slow server.
        for i in range(2):
            write_record_file(os.path.join(self.records, "f%d.clb" % i), "150713", (14 + i) * 3600,
                              lon="01%d36.5000" % (i + 1))
        self.write_profile(OfflinePlacesFile=os.path.join(self.dir, "missing.jmplaces"))
        self.assertEqual(self.load("--server", "offline").returncode, 0)
        with open(self.workbook, "rb") as f:
            before = f.read()
        slow = FakeNominatim(self, self.dir, delay=0.5, log_name="slow.log")
        run = subprocess.Popen([JIZDOMAT, "load", self.records, "--workbook", self.workbook, "--no-cache",
                                "--nominatim-url", slow.base_url], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, env=self.env)
        slow.wait_for_requests(1)
        run.send_signal(signal.SIGINT)
        _, stderr = run.communicate(timeout=60)
        self.assertEqual(run.returncode, 130, stderr)
        self.assertNotIn(COMPLETED, stderr)
        with open(self.workbook, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_make_demo_shows_towns_without_network(self):
        with open(MAKEFILE, encoding="utf-8") as f:
            demo = re.search(r"^demo:.*?\n((?:\t.*\n)+)", f.read(), re.M).group(1)
        load = [line.strip() for line in demo.splitlines() if "jizdomat load" in line]
        self.assertEqual(len(load), 1, demo)
        args = load[0].split()[2:]
        self.assertIn("--server", args)
        self.assertEqual(args[args.index("--server") + 1], "offline")
        examples = os.path.join(os.path.dirname(MAKEFILE), args[0])
        book = os.path.join(self.dir, "demo.xls")
        args = [examples if a == args[0] else book if a.endswith(".xls") else a for a in args]
        # No network: any proxy or server the run might try is a closed port.
        env = dict(self.env, http_proxy="http://127.0.0.1:9", https_proxy="http://127.0.0.1:9",
                   all_proxy="http://127.0.0.1:9")
        run = subprocess.run([JIZDOMAT, "load", *args], capture_output=True, text=True, env=env, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        sheet = xlrd.open_workbook(book).sheet_by_index(0)
        places = [sheet.cell_value(r, c) for r in range(1, sheet.nrows) for c in (2, 5)]
        self.assertTrue(places)
        self.assertNotIn("?", places)


if __name__ == "__main__":
    main(globals(), "JIZDOMAT", "MAKEFILE")

#!/usr/bin/python3
"""Standard output that is closed or cannot be written, for every command.

A reader that went away (`jizdomat … | head -1`) ends the listing, never the
run: the exit status is the one a reader to the end would have seen. A write
that fails otherwise (/dev/full) is exit status 1 with a message on stderr.

Usage: test_standard_output.py PATH/TO/jizdomat
"""
import os
import subprocess
import sys
import unittest

import xlrd
import xlwt

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import FakeNominatim, main, private_environment, temp_folder, write_record_file  # noqa: E402

JIZDOMAT = None


class StandardOutputTest(unittest.TestCase):
    def setUp(self):
        self.dir = temp_folder(self, "jm-output-")
        self.env = private_environment(self.dir)
        self.records = os.path.join(self.dir, "records")
        for i in range(3):  # trips far apart, each in its own record file
            write_record_file(os.path.join(self.records, "t%d.clb" % i), "150713", (8 + i) * 3600,
                              lon="01%d36.5000" % (i + 1))
        self.book = os.path.join(self.dir, "book.xls")
        self.server = FakeNominatim(self, self.dir)
        subprocess.run([JIZDOMAT, "places", "add", "Domov", "49.2", "16.6"], check=True, env=self.env)
        self.report_book = os.path.join(self.dir, "report.xls")
        written = xlwt.Workbook()
        sheet = written.add_sheet("Jizdomat")
        for column, value in enumerate(["05-01-2026", "08:00:00", "Brno", "", "", "Praha", 40, 35, 1000, 1100, 100]):
            sheet.write(1, column, value)
        written.save(self.report_book)

    def commands(self):
        """Each command with output on stdout, and the status it ends with when its output is read."""
        url = self.server.base_url
        return [
            (["--help"], 0), (["--version"], 0), (["load", "--help"], 0), (["places", "--help"], 0),
            (["trips", self.records], 0), (["trips", self.records, "--format", "csv"], 0),
            (["places", "list"], 0), (["places", "list", "--format", "csv"], 0),
            (["geocode", "49.5", "16.5", "--nominatim-url", url], 0),
            (["geocode", "49.5", "16.5", "--nominatim-url", "http://127.0.0.1:1/", "--no-cache"], 1),
            (["load", self.records, "--workbook", self.book, "--nominatim-url", url, "--again"], 0),
            (["report", "--help"], 0), (["report", self.report_book], 0),
            (["report", self.report_book, "--format", "json"], 0), (["report", self.report_book, "--format", "csv"], 0),
            (["report", self.report_book, "--pdf", os.path.join(self.dir, "kniha.pdf")], 0),
        ]

    def run_into(self, args, stdout):
        return subprocess.run([JIZDOMAT, *args], stdout=stdout, stderr=subprocess.PIPE, text=True, env=self.env,
                              timeout=120)

    def trip_rows(self):
        return xlrd.open_workbook(self.book).sheet_by_index(0).nrows - 1

    def test_a_reader_that_went_away_ends_the_listing_not_the_run(self):
        for args, status in self.commands():
            with self.subTest(args=args):
                rows = self.trip_rows() if os.path.exists(self.book) else 0
                reading, writing = os.pipe()
                os.close(reading)  # the reader is gone before the first line
                try:
                    run = self.run_into(args, writing)
                finally:
                    os.close(writing)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertNotIn("output could not be written", run.stderr)
                if "--workbook" in args:
                    self.assertEqual(self.trip_rows(), rows + 3, "the book was not saved")
                    self.assertRegex(run.stderr.splitlines()[-1], r"^Doba zpracování \d+$")

    @unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
    def test_a_failed_write_is_exit_status_1_with_a_message(self):
        for args, _ in self.commands():
            with self.subTest(args=args):
                with open("/dev/full", "w") as full:
                    run = self.run_into(args, full)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertRegex(run.stderr.splitlines()[-1],
                                 r"^jizdomat: the output could not be written(: No space left on device)?\.$")


if __name__ == "__main__":
    main(globals(), "JIZDOMAT")

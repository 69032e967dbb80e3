#!/usr/bin/python3
"""A trip book that jizdomat creates prints from a spreadsheet: A4 landscape,
one page wide, the header row on every page, "Strana X z Y" below, dates and
times whole. Judged by LibreOffice's own PDF export (read with pdftotext and
pdfinfo) and by xlrd; a foreign book keeps its own print settings.

Usage: test_print_setup.py PATH/TO/jizdomat
"""
import os
import re
import subprocess
import sys
import unittest

import xlrd
import xlwt

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import main, private_environment, temp_folder, write_record_file  # noqa: E402

JIZDOMAT = None
TRIPS = 150  # more rows than one page holds at the fitted scale


class PrintSetupTest(unittest.TestCase):
    def setUp(self):
        self.dir = temp_folder(self, "jm-print-")
        self.env = private_environment(self.dir)
        self.records = os.path.join(self.dir, "records")

    def load(self, book):
        run = subprocess.run([JIZDOMAT, "load", self.records, "--workbook", book, "--server", "offline"],
                             capture_output=True, text=True, env=self.env, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr)

    def export_pdf(self, book):
        """The book as LibreOffice prints it, with a profile of the test's own."""
        out = os.path.join(self.dir, "pdf")
        profile = "file://" + os.path.join(self.dir, "lo-profile")
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                        "--outdir", out, book], capture_output=True, text=True, env=self.env, timeout=300,
                       check=True)
        pdf = os.path.join(out, os.path.splitext(os.path.basename(book))[0] + ".pdf")
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, check=True).stdout
        return info, text.split("\f")[:-1]

    def test_a_new_book_prints_one_page_wide_with_its_header_on_every_page(self):
        for i in range(TRIPS):
            write_record_file(os.path.join(self.records, "%03d.clb" % i), "150713", 6 * 3600 + 60 * i)
        book = os.path.join(self.dir, "kniha.xls")
        self.load(book)

        info, pages = self.export_pdf(book)
        width, height = map(float, re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", info).groups())
        self.assertGreater(width, height, "landscape")
        self.assertAlmostEqual(width, 842, delta=2, msg="A4")
        self.assertGreater(len(pages), 1)
        for number, page in enumerate(pages, start=1):
            self.assertIn("Datum odjezdu", page, "the header row on page %d" % number)
            self.assertIn("Řidič", page, "column S on the same page as A: one page wide")
            self.assertIn("Strana %d z %d" % (number, len(pages)), page)
        self.assertIn("15-07-2013", pages[0], "a whole date")
        self.assertRegex(pages[0], r"\b\d\d:\d\d:\d\d\b", "a whole time")

        workbook = xlrd.open_workbook(book, formatting_info=True)
        sheet = workbook.sheet_by_index(0)
        titles = workbook.name_and_scope_map[("print_titles", 0)]
        self.assertEqual(titles.result.value[0].coords, (0, 1, 0, 1, 0, 256), "row 1 on every page")
        self.assertGreater(sheet.colinfo_map[0].width, 10 * 256, "A shows DD-MM-YYYY")

    def test_a_foreign_book_keeps_its_print_settings(self):
        write_record_file(os.path.join(self.records, "a.clb"), "150713", 8 * 3600)
        book = os.path.join(self.dir, "cizí.xls")
        foreign = xlwt.Workbook(encoding="utf-8")
        sheet = foreign.add_sheet("Jízdy")
        sheet.write(0, 0, "Datum odjezdu")
        sheet.col(0).width = 3000
        sheet.portrait = True
        sheet.paper_size_code = 8  # A3
        foreign.save(book)
        self.load(book)
        after = xlrd.open_workbook(book, formatting_info=True)
        self.assertEqual(after.sheet_by_index(0).nrows, 2)
        self.assertEqual(after.name_obj_list, [], "no print titles added")
        self.assertEqual(after.sheet_by_index(0).colinfo_map[0].width, 3000)
        info, pages = self.export_pdf(book)
        width, height = map(float, re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", info).groups())
        self.assertEqual((round(width), round(height)), (842, 1191), "A3 portrait, as the book had it")
        self.assertNotIn("Strana", pages[0])


if __name__ == "__main__":
    main(globals(), "JIZDOMAT")

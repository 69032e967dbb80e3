#!/usr/bin/python3
"""End-to-end tests of `jizdomat report` on a trip book made by xlwt, and of
purpose, kind and driver as a Load writes them (named places, the profile,
--driver), read back with xlrd; the printable book read back with pdftotext.

Usage: test_report_command.py PATH/TO/jizdomat
"""
import csv
import datetime
import hashlib
import html
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from decimal import ROUND_HALF_UP, Decimal

import xlrd
import xlwt

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import (FakeNominatim, main, private_environment, temp_folder, write_profile,  # noqa: E402
                           write_record_file)

JIZDOMAT = None

# Two months with trips (January and March 2026), February without any.
ROWS = [
    ["Datum odjezdu", "Čas odjezdu", "Místo odjezdu", "", "", "Místo příjezdu"],
    ["05-01-2026", "08:00:00", "Brno, Údolní 53", "", "", "Praha, Žitná 7", "", "", 1000, 1100, 100, 98.5, "", "",
     "", "Porada u zákazníka", "služební", 20.5],
    ["06-01-2026", "17:30:00", "Praha", "", "", "Brno", "", "", 1100, 1130, 30, 29, "", "", "", "", "soukromá"],
    ["31-02-2026", "", "", "", "", "", "", "", "", "", 40],
    ["02-03-2026", "09:15:00", "Brno", "", "", "Blansko", "", "", 1200, 1250, 0, 50.25, "", "", "",
     "Servis", "služební"],
]


def write_book(path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Jizdomat")
    for r, row in enumerate(ROWS):
        for c, value in enumerate(row):
            if value != "":
                sheet.write(r, c, value)
    book.save(path)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class ReportCommandTest(unittest.TestCase):
    def setUp(self):
        self.folder = temp_folder(self, "jm-report-")
        self.env = private_environment(self.folder)
        self.book = os.path.join(self.folder, "kniha.xls")
        write_book(self.book)
        self.profile({})

    def profile(self, values):
        write_profile(self.env, values)

    def report(self, *args):
        return subprocess.run([JIZDOMAT, "report", *args], capture_output=True, text=True, env=self.env, timeout=60)

    def test_json_sums_per_month_and_total_with_the_profile_rates(self):
        self.profile({"Vehicle": "1BX 2345", "Driver": "Dvořák, Jan", "KmRate": "5,90", "FuelConsumption": "6.5",
                      "FuelPrice": "38,90"})
        before = digest(self.book)
        run = self.report(self.book, "--format", "json")
        self.assertEqual(run.returncode, 0, run.stderr)
        report = json.loads(run.stdout)
        self.assertEqual(report["vehicle"], "1BX 2345")
        self.assertEqual(report["driver"], "Dvořák, Jan")
        self.assertEqual([m["month"] for m in report["months"]], ["2026-01", "2026-03"])
        january = report["months"][0]
        self.assertEqual(january["trips"], 2)
        self.assertEqual(january["km"], {"business": 100, "private": 30, "unclassified": 0})
        self.assertEqual(january["km_gps"], {"business": 98.5, "private": 29, "unclassified": 0})
        self.assertEqual((january["odometer_start"], january["odometer_end"]), (1100 - 100, 1130))
        self.assertEqual(january["fuel_added"], 20.5)
        self.assertEqual(january["reimbursement"], {"km": 590, "fuel": 252.85, "total": 842.85})
        march = report["months"][1]
        self.assertEqual(march["km"]["business"], 50.3, "K is 0: the GPS distance counts, rounded to 0,1 km")
        self.assertEqual(march["reimbursement"], {"km": 296.77, "fuel": 127.18, "total": 423.95})
        self.assertEqual(march["gaps"], [{"after_row": 3, "before_row": 5, "km": 70}])
        self.assertEqual(march["km_unrecorded"], 70)
        self.assertEqual(january["gaps"], [])
        self.assertEqual(march["rates"], {"year": 2026, "km_rate": {"value": 5.90, "source": "nastavení KmRate"},
                                          "fuel_consumption": {"value": 6.5, "source": "nastavení FuelConsumption"},
                                          "fuel_price": {"value": 38.90, "source": "nastavení FuelPrice"}})
        self.assertEqual(report["total"]["km"], {"business": 150.3, "private": 30, "unclassified": 0})
        self.assertEqual(report["total"]["reimbursement"], {"km": 886.77, "fuel": 380.03, "total": 1266.8},
                         "the sums of the months")
        self.assertEqual(report["unreadable_rows"], [4])
        self.assertEqual(report["unreadable"], [{"row": 4, "column": "A", "reason": "no_date"}])
        self.assertEqual(digest(self.book), before, "the book is only read")

    def test_period_csv_and_text(self):
        run = self.report(self.book, "--month", "2026-03", "--format", "csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(lines[0].split(",")[:3], ["month", "trips", "km_business"])
        self.assertEqual([line.split(",")[:3] for line in lines[1:]],
                         [["2026-03", "1", "50.3"], ["total", "1", "50.3"]])
        self.assertEqual(lines[0].split(",")[-12:-6], ["reimbursement_km", "reimbursement_fuel",
                                                       "reimbursement_total", "km_unrecorded", "gaps",
                                                       "private_share_percent"])
        self.assertEqual(lines[1].split(",")[-12:-6], ["296.77", "", "296.77", "70", '"3>5:70"', ""],
                         "no KmRate: the decree's 5,90 Kč/km of 2026; no fuel named")
        self.assertEqual(lines[0].split(",")[-6:], ["km_rate", "km_rate_source", "fuel_consumption",
                                                    "fuel_consumption_source", "fuel_price", "fuel_price_source"])
        self.assertEqual(lines[1].split(",")[-6:], ["5.90", '"vyhláška 573/2025 Sb."', "", "", "", ""],
                         "each month names its rates and where they come from")
        self.assertEqual(lines[2].split(",")[-6:], [""] * 6, "the period's months may have had several")
        run = self.report(self.book, "--year", "2025")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("Celkem", run.stdout)
        text = self.report(self.book).stdout
        self.assertIn("2026-01", text)
        self.assertIn("100,0", text)
        self.assertIn("Řádky, které nelze přečíst jako jízdu (nejsou v součtech):\n"
                      "  řádek 4, sloupec A: bez data, ale se vzdáleností\n", text)
        self.assertIn("Sazby roku 2026: 5,90 Kč/km (vyhláška 573/2025 Sb.)", text)
        self.assertIn("2026-03: mezi řádky 3 a 5 chybí 70,0 km", text)
        self.assertIn("2026-03: 50,3 km × 5,90 Kč/km = 296,77 Kč", text)

    def test_usage_errors_exit_2_and_an_unreadable_book_1(self):
        for args in (["--month", "2026-13"], ["--month", "2026-1"], ["--year", "26"], ["--format", "xml"],
                     ["--month", "2026-01", "--year", "2026"], ["--pdf"]):
            with self.subTest(args=args):
                run = self.report(self.book, *args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertEqual(run.stdout, "")
        for key in ("KmRate", "FuelConsumption", "FuelPrice"):
            with self.subTest(key=key):
                self.profile({key: "pět"})
                run = self.report(self.book)
                self.assertEqual(run.returncode, 2)
                self.assertIn(key, run.stderr)
        self.profile({})
        missing = os.path.join(self.folder, "žádná.xls")
        run = self.report(missing)
        self.assertEqual(run.returncode, 1)
        self.assertIn(missing, run.stderr)
        text = os.path.join(self.folder, "poznámky.xls")
        with open(text, "w", encoding="utf-8") as f:
            f.write("no workbook\n")
        self.assertEqual(self.report(text).returncode, 1)
        with open(text, encoding="utf-8") as f:
            self.assertEqual(f.read(), "no workbook\n")

    def test_pdf_holds_each_trip_and_the_months_totals(self):
        self.profile({"Vehicle": "1BX 2345", "Driver": "Jan Dvořák", "KmRate": "5.9"})
        pdf = os.path.join(self.folder, "kniha.pdf")
        # The PDF needs no display, whatever platform the desktop names.
        self.env = dict(self.env, QT_QPA_PLATFORM="xcb")
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        run = self.report(self.book, "--pdf", pdf, "--format", "json")
        self.assertEqual(run.returncode, 0, run.stderr)
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True,
                              check=True).stdout
        pages = text.split("\f")
        self.assertIn("leden 2026", pages[0])
        self.assertIn("březen 2026", pages[1])
        for page in pages[:2]:
            self.assertIn("1BX 2345", page)
            self.assertIn("Jan Dvořák", page)
            self.assertIn("Podpis řidiče", page)
        for date, purpose, page in (("5. 1. 2026", "Porada u zákazníka", 0), ("6. 1. 2026", None, 0),
                                    ("2. 3. 2026", "Servis", 1)):
            self.assertIn(date, pages[page])
            if purpose:
                self.assertIn(purpose, pages[page])
        self.assertIn("Služební km: 100,0", pages[0])
        self.assertIn("Soukromé km: 30,0 (23,1 %)", pages[0], "an employee's own car shows the private share too")
        self.assertIn("Náhrada celkem: 590,00 Kč", pages[0])
        self.assertIn("Náhrada celkem: 296,77 Kč", pages[1])
        self.assertIn("50,3 km × 5,90 Kč/km = 296,77 Kč", pages[1])
        self.assertIn("řádek 4, sloupec A: bez data, ale se vzdáleností", text, "an unreadable row, where and why")
        self.assertFalse([f for f in os.listdir(self.folder) if f.endswith(".tmp")])

    def test_hostile_numbers_are_unreadable_rows_never_nan_or_inf(self):
        book = xlwt.Workbook()
        sheet = book.add_sheet("Jizdomat")
        rows = [{10: 12}, {10: float("nan")}, {10: 5, 11: float("inf")}, {10: 5, 17: 1e308},
                {10: "abc", 11: "def"}, {10: "12,5"}]
        for r, cells in enumerate(rows, start=1):
            sheet.write(r, 0, "05-01-2026")
            for c, value in cells.items():
                sheet.write(r, c, value)
        book.save(self.book)

        def no_constant(name):
            raise ValueError("not JSON: " + name)

        run = self.report(self.book, "--format", "json")
        self.assertEqual(run.returncode, 0, run.stderr)
        report = json.loads(run.stdout, parse_constant=no_constant)
        self.assertEqual(report["total"]["trips"], 2)
        self.assertEqual(report["total"]["km"]["unclassified"], 24.5)
        self.assertEqual(report["unreadable_rows"], [3, 4, 5, 6])
        self.assertEqual(report["unreadable"], [
            {"row": 3, "column": "K", "reason": "not_finite"}, {"row": 4, "column": "L", "reason": "not_finite"},
            {"row": 5, "column": "R", "reason": "out_of_range"}, {"row": 6, "column": "K", "reason": "text"}])
        for args in (["--format", "csv"], []):
            with self.subTest(args=args):
                run = self.report(self.book, *args)
                self.assertEqual(run.returncode, 0, run.stderr)
                numbers = [line for line in run.stdout.lower().splitlines() if not line.startswith("kniha jízd:")]
                self.assertNotRegex("\n".join(numbers), r"nan|inf")
        self.assertIn("řádek 6, sloupec K: text, který není číslo", run.stdout)

    def test_dates_of_a_1904_book_and_the_odometer_of_a_book_sorted_newest_first(self):
        book = xlwt.Workbook()
        book.dates_1904 = True
        sheet = book.add_sheet("Jizdomat")
        date = xlwt.easyxf(num_format_str="D.M.YYYY")
        rows = [(datetime.date(2026, 3, 12), "08:00:00", 1010, 1020),
                (datetime.date(2026, 3, 9), "07:00:00", 1000, 1010)]
        for r, (day, time, start, end) in enumerate(rows, start=1):
            sheet.write(r, 0, day, date)
            for c, value in ((1, time), (8, start), (9, end), (10, end - start)):
                sheet.write(r, c, value)
        book.save(self.book)
        self.assertEqual(xlrd.xldate_as_tuple(xlrd.open_workbook(self.book).sheet_by_index(0).cell_value(2, 0), 1)[:3],
                         (2026, 3, 9))
        run = self.report(self.book, "--format", "json")
        self.assertEqual(run.returncode, 0, run.stderr)
        report = json.loads(run.stdout)
        self.assertEqual([m["month"] for m in report["months"]], ["2026-03"])
        self.assertEqual((report["total"]["odometer_start"], report["total"]["odometer_end"]), (1000, 1020))

    def test_book_and_pdf_named_in_bytes_that_are_not_utf8(self):
        folder = os.fsencode(self.folder)
        book = os.path.join(folder, b"b\xe9k.xls")
        pdf = os.path.join(folder, b"kniha-\xe8\xe1st.pdf")
        os.rename(self.book, book)
        run = subprocess.run([JIZDOMAT, b"report", book, b"--pdf", pdf, b"--format", b"json"], capture_output=True,
                             env=dict(self.env, QT_QPA_PLATFORM="offscreen"), timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
        self.assertEqual(json.loads(run.stdout)["total"]["trips"], 3)
        self.assertEqual(sorted(name for name in os.listdir(folder) if name.endswith(b".pdf")),
                         [b"kniha-\xe8\xe1st.pdf"])
        run = subprocess.run([JIZDOMAT, b"report", os.path.join(folder, b"chyb\xed.xls")], capture_output=True,
                             env=self.env, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertIn("chyb\ufffd.xls", run.stderr.decode())

    def test_pdf_without_a_runtime_folder_says_nothing(self):
        env = dict(self.env)
        env.pop("XDG_RUNTIME_DIR", None)
        run = subprocess.run([JIZDOMAT, "report", self.book, "--pdf", os.path.join(self.folder, "kniha.pdf")],
                             capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        self.assertTrue(os.path.exists(os.path.join(self.folder, "kniha.pdf")))

    def test_pdf_never_replaces_the_book_or_another_file(self):
        before = digest(self.book)
        record = os.path.join(self.folder, "jizda.clb")
        write_record_file(record, "050126", 8 * 3600)
        record_before = digest(record)
        for target in (self.book, record, self.folder):
            with self.subTest(target=target):
                run = self.report(self.book, "--pdf", target)
                self.assertEqual(run.returncode, 1)
                self.assertIn(target, run.stderr)
        self.assertEqual(digest(self.book), before)
        self.assertEqual(digest(record), record_before)

    def test_a_pdf_path_that_leads_nowhere_gets_the_pdfs_own_message(self):
        loop = os.path.join(self.folder, "loop.pdf")
        os.symlink(loop + ".other", loop)
        os.symlink(loop, loop + ".other")
        gone = os.path.join(self.folder, "gone")
        os.mkdir(gone)
        cases = [
            ("a loop of links", [], loop, "příliš mnoho symbolických odkazů"),
            # A relative path, the working folder deleted under the program.
            ("a deleted working folder", ["/bin/sh", "-c", 'cd "$0" && /bin/rmdir "$0" && exec "$@"', gone],
             "kniha.pdf", "nelze určit úplnou cestu"),
        ]
        for name, prefix, target, said in cases:
            with self.subTest(name):
                run = subprocess.run([*prefix, JIZDOMAT, "report", self.book, "--pdf", target],
                                     capture_output=True, text=True, env=self.env, timeout=60)
                self.assertEqual(run.returncode, 1, run.stderr)
                said_lines = [line for line in run.stderr.splitlines() if said in line]
                self.assertEqual(len(said_lines), 1, run.stderr)
                self.assertTrue(said_lines[0].startswith('PDF nelze zapsat do "%s": ' % target), run.stderr)
                self.assertIn(said, run.stderr)


def write_rows(path, rows):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Jizdomat")
    sheet.write(0, 0, "Datum odjezdu")
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row):
            if value != "":
                sheet.write(r, c, value)
    book.save(path)


def trip(date, time, departure, arrival, km, kind="služební"):
    """A trip row: A, B, I, J, K and Q."""
    return [date, time, "Brno", "", "", "Praha", "", "", departure, arrival, km, km, "", "", "", "", kind]


def half_up(value):
    return value.quantize(Decimal("0.01"), ROUND_HALF_UP)


class ExactAmountsTest(unittest.TestCase):
    """Whole haléře from the rates as written, each month rounded once, the
    period the sum of its months, the rates of each trip's year."""

    def setUp(self):
        self.folder = temp_folder(self, "jm-report-money-")
        self.env = private_environment(self.folder)
        self.book = os.path.join(self.folder, "kniha.xls")

    def profile(self, values):
        write_profile(self.env, values)

    def report(self, *args):
        run = subprocess.run([JIZDOMAT, "report", self.book, *args], capture_output=True, text=True, env=self.env,
                             timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout

    def test_half_a_haler_each_month_and_the_year_their_sum(self):
        # 30 km × 6,5 l/100 km × 38,90 Kč/l = 75,855 Kč in each of twelve months.
        write_rows(self.book, [trip("%02d-%02d-2026" % (3 + month, month), "08:00:00", 1000 + 30 * month,
                                    1030 + 30 * month, 30) for month in range(1, 13)])
        self.profile({"KmRate": "5,90", "FuelConsumption": "6,5", "FuelPrice": "38,90"})
        report = json.loads(self.report("--format", "json"))
        for month in report["months"]:
            self.assertEqual(month["reimbursement"], {"km": 177, "fuel": 75.86, "total": 252.86}, month["month"])
        self.assertEqual(report["total"]["reimbursement"], {"km": 2124, "fuel": 910.32, "total": 3034.32})
        pdf = os.path.join(self.folder, "kniha.pdf")
        self.report("--pdf", pdf)
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, check=True).stdout
        number = lambda t: Decimal(t.replace(" ", "").replace(",", "."))  # noqa: E731
        km = re.findall(r"([\d,]+) km × ([\d,]+) Kč/km = ([\d,]+) Kč", text)
        fuel = re.findall(r"([\d,]+) km × ([\d,]+) l/100 km × ([\d,]+) Kč/l = ([\d,]+) Kč", text)
        self.assertEqual(len(km), 12, text)
        self.assertEqual(len(fuel), 12, text)
        for distance, rate, amount in km:
            self.assertEqual(half_up(number(distance) * number(rate)), number(amount))
        for distance, consumption, price, amount in fuel:
            self.assertEqual(half_up(number(distance) * number(consumption) / 100 * number(price)), number(amount))

    def test_rates_of_each_year_across_the_new_year(self):
        write_rows(self.book, [trip("31-12-2025", "20:00:00", 1000, 1100, 100),
                               trip("01-01-2026", "06:00:00", 1100, 1200.04, 100.04)])
        cases = [
            ({"Fuel": "benzin95", "FuelConsumption": "6,5"},
             [(580, 232.7, "5,80 Kč/km (vyhláška 475/2024 Sb.)", "35,80 Kč/l (vyhláška 475/2024 Sb.)"),
              (590, 225.55, "5,90 Kč/km (vyhláška 573/2025 Sb.)", "34,70 Kč/l (vyhláška 573/2025 Sb.)")]),
            ({"Fuel": "benzin95", "FuelConsumption": "6,5", "KmRate": "6", "FuelPrice": "40"},
             [(600, 260, "6,00 Kč/km (nastavení KmRate)", "40,00 Kč/l (nastavení FuelPrice)"),
              (600, 260, "6,00 Kč/km (nastavení KmRate)", "40,00 Kč/l (nastavení FuelPrice)")]),
        ]
        for profile, months in cases:
            with self.subTest(profile=profile):
                self.profile(profile)
                report = json.loads(self.report("--format", "json"))
                for month, (km, fuel, _, _) in zip(report["months"], months):
                    self.assertEqual(month["reimbursement"]["km"], km)
                    self.assertEqual(month["reimbursement"]["fuel"], fuel)
                text = self.report()
                for _, _, km_rate, price in months:
                    self.assertIn(km_rate, text)
                    self.assertIn(price, text)
        self.profile({"Fuel": "diesel"})
        run = subprocess.run([JIZDOMAT, "report", self.book], capture_output=True, text=True, env=self.env)
        self.assertEqual(run.returncode, 2)
        self.assertIn("Fuel", run.stderr)

    def test_a_year_without_a_decree_says_so(self):
        write_rows(self.book, [trip("05-06-2023", "08:00:00", 1000, 1100, 100)])
        self.profile({})
        report = json.loads(self.report("--format", "json"))
        self.assertNotIn("reimbursement", report["months"][0])
        self.assertIn("Sazby roku 2023: sazba za km není známa (KmRate)", self.report())

    def test_odometer_gaps_both_ways_belong_to_the_month_after(self):
        # In date and time order, not the sheet's: the 31st of January comes first.
        write_rows(self.book, [trip("01-02-2026", "07:00:00", 1153.3, 1160, 6.7),
                               trip("31-01-2026", "18:00:00", 1000, 1100, 100),
                               trip("01-02-2026", "09:00:00", 1151.6, 1170, 18.4),
                               trip("01-02-2026", "12:00:00", 1170.8, 1180, 9.2)])
        report = json.loads(self.report("--format", "json"))
        january, february = report["months"]
        self.assertEqual(january["gaps"], [])
        self.assertEqual(february["gaps"], [{"after_row": 3, "before_row": 2, "km": 53.3},
                                            {"after_row": 2, "before_row": 4, "km": -8.4}],
                         "0,8 km is no gap")
        self.assertEqual(february["km_unrecorded"], 53.3)
        text = self.report("--month", "2026-02")
        self.assertIn("2026-02: mezi řádky 3 a 2 chybí 53,3 km", text)
        self.assertIn("2026-02: mezi řádky 2 a 4 tachometr klesl o 8,4 km", text)


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, check=True).stdout


def pdf_rules_and_words(path):
    """Per page, the horizontal rules drawn across it as (left, right) and the
    words as (text, left, top, right), in points: the rules from the page
    rendered by pdftoppm, the words' boxes from pdftotext."""
    pages = []
    boxes = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True, check=True).stdout
    for number, page in enumerate(boxes.split("<page ")[1:], start=1):
        words = [(html.unescape(text), float(left), float(top), float(right)) for left, top, right, text in
                 re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>',
                            page)]
        image = subprocess.run(["pdftoppm", "-r", "144", "-gray", "-f", str(number), "-l", str(number), path],
                               capture_output=True, check=True).stdout
        header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+\d+\s", image)
        width, height = int(header.group(1)), int(header.group(2))
        pixels = image[header.end():]
        rules = set()
        for y in range(height):
            row = pixels[y * width:(y + 1) * width]
            inked = [x for x in range(width) if row[x] < 250]
            # A rule: ink across most of the page with no gap (text has gaps between its letters).
            if len(inked) > width / 2 and inked[-1] - inked[0] + 1 == len(inked):
                rules.add((inked[0] / 2, (inked[-1] + 1) / 2))
        pages.append((sorted(rules), words))
    return pages


class AuditorPrintoutTest(unittest.TestCase):
    """What the accountant signs: the driver of each trip, a book per car, the
    company, a company car's private share, every text whole, page numbers."""

    def setUp(self):
        self.folder = temp_folder(self, "jm-report-audit-")
        self.env = private_environment(self.folder)
        self.book = os.path.join(self.folder, "kniha.xls")
        self.pdf = os.path.join(self.folder, "kniha.pdf")

    def profile(self, values):
        write_profile(self.env, values)

    def run_report(self, *args, book=None):
        return subprocess.run([JIZDOMAT, "report", book or self.book, *args], capture_output=True, text=True,
                              env=self.env, timeout=120)

    def report(self, *args, book=None):
        run = self.run_report(*args, book=book)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout

    def test_company_car_private_share(self):
        write_rows(self.book, [trip("05-01-2026", "08:00:00", 1000, 1100, 100),
                               trip("06-01-2026", "08:00:00", 1100, 1130, 30, "soukromá"),
                               trip("07-01-2026", "08:00:00", 1130, 1133, 3, "")])
        self.profile({"VehicleUse": "company-car", "KmRate": "5,90"})
        report = json.loads(self.report("--format", "json"))
        self.assertEqual(report["vehicle_use"], "company-car")
        self.assertNotIn("reimbursement", report["months"][0])
        self.assertEqual(report["months"][0]["private_share_percent"], 22.6, "30 of 133 km")
        self.assertEqual(report["total"]["private_share_percent"], 22.6)
        self.assertIn("Soukromé km: 30,0 (22,6 %)", self.report())
        csv = self.report("--format", "csv").splitlines()
        share = csv[0].split(",").index("private_share_percent")
        self.assertEqual([line.split(",")[share] for line in csv[1:]], ["22.6", "22.6"])
        self.assertEqual(csv[1].split(",")[share - 5:share - 2], ["", "", ""], "no reimbursement")
        self.report("--pdf", self.pdf)
        self.assertIn("Soukromé km: 30,0 (22,6 %)", pdf_text(self.pdf))
        self.profile({"VehicleUse": "own"})
        run = self.run_report()
        self.assertEqual(run.returncode, 2)
        self.assertIn("VehicleUse", run.stderr)

    def test_drivers_from_column_s(self):
        rows = [trip("05-01-2026", "08:00:00", 1000, 1100, 100), trip("06-01-2026", "08:00:00", 1100, 1130, 30),
                trip("07-01-2026", "08:00:00", 1130, 1140, 10), trip("05-02-2026", "08:00:00", 1140, 1150, 10)]
        for row, driver in zip(rows, ["Jan Dvořák", "", "Petr Malý", ""]):
            row += ["", driver]
        write_rows(self.book, rows)
        self.profile({"Driver": "Eva Nová"})
        report = json.loads(self.report("--format", "json"))
        self.assertEqual(report["months"][0]["drivers"], ["Jan Dvořák", "Eva Nová", "Petr Malý"])
        self.assertEqual(report["months"][1]["drivers"], ["Eva Nová"])
        self.report("--pdf", self.pdf)
        january, february = pdf_text(self.pdf).split("\f")[:2]
        self.assertIn("Řidič: Jan Dvořák, Eva Nová, Petr Malý", january)
        self.assertRegex(january, r"Řidič(?!:)", "a column of drivers for a month of several")
        self.assertIn("Řidič: Eva Nová", february)
        self.assertNotRegex(february, r"Řidič(?!:)")

    def test_a_heading_of_many_drivers_and_a_long_company_name_is_whole_on_every_page(self):
        drivers = ["Řidička Číslo%02d Dlouhopříjmenná" % i for i in range(30)]
        rows = [trip("%02d-01-2026" % (1 + i), "08:00:00", 1000 + 10 * i, 1010 + 10 * i, 10) for i in range(30)]
        for row, driver in zip(rows, drivers):
            row += ["", driver]
        write_rows(self.book, rows)
        company = "Stavební společnost Horák a synové, spol. s r.o., odštěpný závod Brno-Štýřice a Brno-venkov"
        self.profile({"Company": company, "CompanyId": "25596641",
                      "Vehicle": "1BX 2345 Škoda Octavia Combi 2.0 TDI Style, VIN TMBJJ7NE1L0123456"})
        self.report("--pdf", self.pdf)
        pages = pdf_text(self.pdf).split("\f")[:-1]
        self.assertGreater(len(pages), 1)
        for page in pages:
            heading = " ".join(page.split("Datum")[0].split())
            self.assertIn("Řidič: " + ", ".join(drivers) + " Období: 1. 1. 2026 – 31. 1. 2026", heading)
            self.assertIn("Firma: " + company + ", IČO 25596641", heading)

    def test_a_row_taller_than_a_page_goes_on_over_the_next_pages(self):
        words = ["slovo%04d" % i for i in range(700)]
        rows = [trip("%02d-01-2026" % day, "08:00:00", 1000 + 10 * day, 1010 + 10 * day, 10) for day in (1, 2, 3)]
        rows[1][15] = " ".join(words)
        rows[2][15] = "po dlouhém"
        write_rows(self.book, rows)
        self.report("--pdf", self.pdf)
        text = pdf_text(self.pdf)
        self.assertEqual(re.findall(r"slovo\d{4}", text), words, "every word, once, in order")
        self.assertLess(text.index("slovo0699"), text.index("po dlouhém"))
        pages = text.split("\f")[:-1]
        self.assertGreater(len(pages), 2)
        for number, page in enumerate(pages, start=1):
            self.assertIn("Strana %d z %d" % (number, len(pages)), page)
            self.assertRegex(page, r"Datum\s+Odjezd")
        boxes = subprocess.run(["pdftotext", "-bbox", self.pdf, "-"], capture_output=True, text=True,
                               check=True).stdout
        height = float(re.search(r'<page width="[\d.]+" height="([\d.]+)"', boxes).group(1))
        lowest = max(float(bottom) for bottom in re.findall(r'yMax="([\d.]+)"', boxes))
        self.assertLessEqual(lowest, height - 12 / 25.4 * 72 + 1, "nothing below the bottom margin")

    def test_two_books_two_vehicles(self):
        other = os.path.join(self.folder, "druhá.xls")
        records = os.path.join(self.folder, "records")
        os.makedirs(records)
        for book, vehicle in ((self.book, "1BX 2345"), (other, "2AB 6789")):
            write_rows(book, [trip("05-01-2026", "08:00:00", 1000, 1100, 100)])
            run = subprocess.run([JIZDOMAT, "load", records, "--workbook", book, "--vehicle", vehicle, "--server",
                                  "offline"], capture_output=True, text=True, env=self.env, timeout=120)
            self.assertIn(run.returncode, (0, 1), run.stderr)
        for book, vehicle in ((self.book, "1BX 2345"), (other, "2AB 6789")):
            self.assertEqual(json.loads(self.report("--format", "json", book=book))["vehicle"], vehicle)
            self.report("--pdf", self.pdf, book=book)
            self.assertIn("Vozidlo: " + vehicle, pdf_text(self.pdf))
        self.assertEqual(json.loads(self.report("--format", "json", "--vehicle", "3CC 0001"))["vehicle"], "3CC 0001")
        relative = subprocess.run([JIZDOMAT, "report", "kniha.xls", "--format", "json"], capture_output=True,
                                  text=True, env=self.env, cwd=self.folder, timeout=120)
        self.assertEqual(json.loads(relative.stdout)["vehicle"], "1BX 2345", "kept under the book's absolute path")
        third = os.path.join(self.folder, "třetí.xls")
        write_rows(third, [trip("05-01-2026", "08:00:00", 1000, 1100, 100)])
        with open(os.path.join(self.folder, "config", "KORDEX", "JizdomatMini.conf"), "a", encoding="utf-8") as f:
            f.write("Vehicle=9ZZ 9999\n")
        self.assertEqual(json.loads(self.report("--format", "json", book=third))["vehicle"], "9ZZ 9999",
                         "a book without its own vehicle: the profile's")

    def test_a_vehicle_that_is_not_utf8_is_a_usage_error(self):
        write_rows(self.book, [trip("05-01-2026", "08:00:00", 1000, 1100, 100)])
        records = os.path.join(self.folder, "records")
        os.makedirs(records)
        for args in ([b"load", records, b"--workbook", self.book, b"--server", b"offline"], [b"report", self.book]):
            with self.subTest(command=args[0]):
                run = subprocess.run([JIZDOMAT, *args, b"--vehicle", b"1BX \xe8"], capture_output=True, env=self.env,
                                     timeout=120)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn("--vehicle is not UTF-8 text", run.stderr.decode())
        self.assertIsNone(json.loads(self.report("--format", "json"))["vehicle"], "nothing was kept for the book")

    def test_company_id_checksum(self):
        write_rows(self.book, [trip("05-01-2026", "08:00:00", 1000, 1100, 100)])
        for company_id, valid in (("25596641", True), ("00006947", True), ("25596642", False), ("2559664", False),
                                  ("2559664A", False),
                                  # A weighted sum of remainder 0 takes check digit 1, of remainder 1 digit 0.
                                  ("45271071", True), ("45271070", False), ("45271020", True), ("45271021", False)):
            with self.subTest(company_id=company_id):
                self.profile({"Company": "Dvořák s.r.o.", "CompanyId": company_id})
                run = self.run_report("--format", "json")
                self.assertEqual(run.returncode, 0 if valid else 2, run.stderr)
                if valid:
                    self.assertEqual(json.loads(run.stdout)["company_id"], company_id)
                else:
                    self.assertIn("CompanyId", run.stderr)
                    self.assertEqual(run.stdout, "")

    def test_pdf_wraps_long_texts_prints_every_page_number_and_large_odometers(self):
        purpose = "Předání zakázky č. 2026/0142-B zákazníkovi Stavební společnost Horák a synové, " \
                  "Kounicova 12, Brno;\nprotokol podepsán\tna místě"
        rows = [trip("%02d-03-2026" % (1 + i // 3), "%02d:00:00" % (8 + i % 3), 188888.8 + 10 * i, 188898.8 + 10 * i, 10)
                for i in range(60)]
        rows[0][5] = "Praha 1 – Nové Město, Václavské náměstí 832/19, parkoviště za budovou"
        rows[0][15] = purpose
        write_rows(self.book, rows)
        self.profile({"Company": "Dvořák s.r.o.", "CompanyId": "25596641", "Vehicle": "1BX 2345"})
        self.report("--pdf", self.pdf)
        text = pdf_text(self.pdf)
        self.assertNotIn("…", text)
        words = " ".join(text.split())
        for word in ("2026/0142-B", "synové,", "Kounicova", "podepsán", "parkoviště", "budovou"):
            self.assertIn(word, words)
        self.assertIn("188888,8", text)
        self.assertIn("189488,8", text, "the last arrival, whole")
        pages = text.split("\f")[:-1]
        self.assertGreater(len(pages), 1)
        for number, page in enumerate(pages, start=1):
            self.assertIn("Strana %d z %d" % (number, len(pages)), page)
            self.assertIn("1BX 2345", page)
            self.assertIn("IČO 25596641", page)
        self.assertIn("1. 3. 2026", pages[0])
        self.assertIn("Schválil", pages[-1])

    def test_a_years_pdf_ends_with_its_months_and_the_years_totals(self):
        rows = [trip("20-12-2025", "08:00:00", 900, 990, 90), trip("05-01-2026", "08:00:00", 1000, 1100, 100),
                trip("06-01-2026", "08:00:00", 1100, 1130, 30, "soukromá"),
                trip("02-03-2026", "08:00:00", 1130, 1142.3, 12.3)]
        write_rows(self.book, rows)
        self.profile({"KmRate": "5,90"})
        cases = [  # options, the table's months (empty: no table), the period it names
            (["--year", "2026"], ["leden 2026", "březen 2026"], "Období: 1. 1. 2026 – 31. 12. 2026"),
            (["--year", "2025"], ["prosinec 2025"], "Období: 1. 1. 2025 – 31. 12. 2025"),
            ([], ["prosinec 2025", "leden 2026", "březen 2026"], "Období: 1. 12. 2025 – 31. 3. 2026"),
            (["--month", "2026-01"], [], None),
        ]
        for options, months, period in cases:
            with self.subTest(options=options):
                self.report("--pdf", self.pdf, *options)
                last = pdf_text(self.pdf).split("\f")[-2]
                if not months:
                    self.assertNotIn("souhrn za období", last)
                    continue
                self.assertIn("Kniha jízd – souhrn za období", last)
                self.assertIn(period, last)
                total = json.loads(self.report("--format", "json", *options))["total"]
                lines = {line.split("  ")[0].strip(): line.split() for line in last.splitlines() if line.strip()}
                for month in months:
                    self.assertIn(month, lines)
                celkem = lines["Celkem"]
                self.assertEqual(celkem[1], str(total["trips"]))
                self.assertEqual(celkem[2], ("%.1f" % total["km"]["business"]).replace(".", ","))
                self.assertEqual(celkem[-1], ("%.2f" % total["reimbursement"]["total"]).replace(".", ","))

    def test_unreadable_rows_under_their_month_and_the_undated_under_the_last(self):
        rows = [trip("05-01-2026", "08:00:00", 1000, 1100, 100), trip("07-01-2026", "08:00:00", 1100, 1130, "??"),
                trip("02-03-2026", "08:00:00", 1130, 1140, 10), ["", "", "", "", "", "", "", "", "", "", 40],
                trip("05-04-2026", "08:00:00", 1140, 1150, "abc")]
        write_rows(self.book, rows)
        january_row = "řádek 3, sloupec K: text, který není číslo"
        undated_row = "řádek 5, sloupec A: bez data, ale se vzdáleností"
        april_row = "řádek 6, sloupec K: text, který není číslo"
        self.report("--pdf", self.pdf, "--year", "2026")
        january, march = pdf_text(self.pdf).split("\f")[:2]
        self.assertIn(january_row, january)
        self.assertNotIn(undated_row, january)
        self.assertIn(undated_row, march)
        self.assertIn(april_row, march, "a month of the period without a trip: under the last month")
        self.assertNotIn(january_row, march)
        self.report("--pdf", self.pdf, "--month", "2026-03")
        march = pdf_text(self.pdf)
        for row in (january_row, undated_row, april_row):
            self.assertIn(row, march, "a row of another period is still on paper")

    def test_every_page_names_its_period_and_repeats_the_column_header_within_the_rules(self):
        rows = []
        for i in range(60):
            rows.append(trip("%02d-03-2026" % (1 + i // 3), "%02d:00:00" % (8 + i % 3), 1000 + 10 * i, 1010 + 10 * i,
                             10))
            rows[-1][3:5] = [rows[-1][0], "%02d:40:00" % (8 + i % 3)]
        rows[30][8] += 53.3
        rows[30][9] += 53.3
        rows.append(trip("02-04-2026", "08:00:00", 1663.3, 1673.3, 10))
        write_rows(self.book, rows)
        self.profile({"Fuel": "benzin95", "FuelConsumption": "6,5", "Vehicle": "1BX 2345"})
        self.report("--pdf", self.pdf)
        text = pdf_text(self.pdf)
        self.assertIn("1. 3. 2026   08:00:00   08:40:00", text, "departure and arrival time")
        self.assertIn("Mezery v tachometru (nezapsáno celkem 53,3 km):", text)
        self.assertIn("mezi řádky 31 a 32: chybí 53,3 km", text)
        self.assertIn("Sazby: 5,90 Kč/km (vyhláška 573/2025 Sb.), 6,5 l/100 km (nastavení FuelConsumption)", text)
        pages = text.split("\f")[:-1]
        self.assertGreater(len(pages), 3, "March takes more than one page")
        header = re.compile(r"Datum\s+Odjezd\s+Příjezd\s+Odkud\s+Kam\s+Účel jízdy\s+Druh\s+Tach\. odjezd\s+"
                            r"Tach\. příjezd\s+km\s+Tankováno")
        for page in pages[:-1]:
            period = "31. 3. 2026" if "březen 2026" in page else "30. 4. 2026"
            self.assertRegex(page, r"Období: 1\. [34]\. 2026 – " + re.escape(period))
            self.assertRegex(page, header)
        self.assertIn("Období: 1. 3. 2026 – 30. 4. 2026", pages[-1])
        self.assertRegex(pages[-1], r"Měsíc\s+Jízd\s+Služební km")

        for number, (rules, words) in enumerate(pdf_rules_and_words(self.pdf), start=1):
            with self.subTest(page=number):
                self.assertTrue(rules, "a rule under the column header")
                for left, right in rules:
                    # Nothing is printed beyond the rules...
                    for word, word_left, _, word_right in words:
                        self.assertGreaterEqual(word_left, left - 1, word)
                        self.assertLessEqual(word_right, right + 1, word)
                    # ...and the header's first and last column reach them (within a cell's padding).
                    first = next(w for w in words if w[0] in ("Datum", "Měsíc"))
                    last = max((w for w in words if abs(w[2] - first[2]) < 1), key=lambda w: w[3])
                    self.assertLess(first[1] - left, 3)
                    self.assertLess(right - last[3], 3, last[0])

    def test_a_period_without_trips_names_itself(self):
        write_rows(self.book, [trip("05-01-2026", "08:00:00", 1000, 1100, 100)])
        for options, period in ((["--month", "2026-02"], "Období: 1. 2. 2026 – 28. 2. 2026"),
                                (["--year", "2025"], "Období: 1. 1. 2025 – 31. 12. 2025")):
            with self.subTest(options=options):
                self.report("--pdf", self.pdf, *options)
                text = pdf_text(self.pdf)
                self.assertIn("V knize jízd nejsou za toto období žádné jízdy.", text)
                self.assertIn(period, text)

    def test_the_fuel_added_with_its_unit(self):
        rows = [trip("05-01-2026", "08:00:00", 1000, 1100, 100)]
        rows[0].append(12.5)  # R
        write_rows(self.book, rows)
        for use in ("employee-car", "company-car"):
            for fuel, unit in (("benzin95", "l"), ("elektrina", "kWh"), ("", "l")):
                with self.subTest(use=use, fuel=fuel):
                    self.profile({"VehicleUse": use, "Fuel": fuel, "FuelConsumption": "15", "FuelPrice": "7,70"})
                    self.report("--pdf", self.pdf)
                    text = pdf_text(self.pdf)
                    self.assertIn("Natankováno: 12,50 %s\n" % unit, text)
                    self.assertRegex(text, r"1100,0\s+100,0\s+12,50\n", "the trip's line: km and litres refuelled")
        self.profile({"Fuel": "elektrina", "FuelConsumption": "15,3", "FuelPrice": "7,70"})
        self.report("--pdf", self.pdf)
        self.assertIn("100,0 km × 15,3 kWh/100 km × 7,70 Kč/kWh = 117,81 Kč", pdf_text(self.pdf))
        self.assertIn("15,3 kWh/100 km (nastavení FuelConsumption), 7,70 Kč/kWh (nastavení FuelPrice)",
                      self.report())

    def test_trips_and_csv_apostrophes(self):
        rows = [trip("05-01-2026", "08:00:00", 1000, 1100, 100), trip("06-01-2026", "09:00:00", 1100, 1130, 30)]
        rows[0][15] = "=HYPERLINK(\"http://x\")"
        rows[1][15] = "-5 km objížďka"
        rows[1][2] = "@sklad"
        write_rows(self.book, rows)
        csv = self.report("--trips", "--format", "csv").splitlines()
        self.assertEqual(csv[0].split(",")[:4], ["row", "date", "time", "from"])
        self.assertIn('"\'=HYPERLINK(""http://x"")"', csv[1])
        self.assertIn('"\'-5 km objížďka"', csv[2])
        self.assertIn('"\'@sklad"', csv[2])
        self.assertIn(",100,", csv[1], "numbers stay numbers")
        trips = json.loads(self.report("--trips", "--format", "json"))
        self.assertEqual([t["row"] for t in trips], [2, 3])
        self.assertEqual(trips[1]["purpose"], "-5 km objížďka", "JSON keeps the text as it is")
        self.assertEqual(trips[0]["odometer_arrival"], 1100)
        self.assertIn("=HYPERLINK", self.report("--trips"))
        run = subprocess.run([JIZDOMAT, "places", "add", "=1+1", "49.2", "16.6", "--purpose", "+420 123"],
                             capture_output=True, text=True, env=self.env)
        self.assertEqual(run.returncode, 0, run.stderr)
        places = subprocess.run([JIZDOMAT, "places", "list", "--format", "csv"], capture_output=True, text=True,
                                env=self.env).stdout
        self.assertIn('"\'=1+1"', places)
        self.assertIn('"\'+420 123"', places)


    def test_csv_texts_that_a_spreadsheet_would_evaluate_get_an_apostrophe(self):
        cases = [  # the purpose in P, as the CSV's reader gets it back
            ("=SUM(A1)", "'=SUM(A1)"), ("+420 123", "'+420 123"), ("-5 km", "'-5 km"), ("@sklad", "'@sklad"),
            ("\tzákazník", "'\tzákazník"), ("\rzákazník", "'\rzákazník"), ("a=1", "a=1"), (" =1", " =1"),
            ("Servis", "Servis"), ("", ""),
        ]
        rows = [trip("05-01-2026", "08:00:00", 1000 + i, 1001 + i, 1) for i in range(len(cases))]
        for row, (purpose, _) in zip(rows, cases):
            row[15] = purpose
        write_rows(self.book, rows)
        # As bytes: a text stream would turn the carriage return into a newline.
        run = subprocess.run([JIZDOMAT, "report", self.book, "--trips", "--format", "csv"], capture_output=True,
                             env=self.env, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        read = list(csv.DictReader(io.StringIO(run.stdout.decode(), newline="")))
        self.assertEqual([t["purpose"] for t in read], [expected for _, expected in cases])
        self.assertEqual(read[0]["km"], "1", "a number is never a text with an apostrophe")

class LocaleTest(unittest.TestCase):
    """Numbers are the same whatever the locale the environment names."""

    @classmethod
    def setUpClass(cls):
        cls.locales = tempfile.mkdtemp(prefix="jm-locales-")
        for name in ("de_DE", "cs_CZ"):
            subprocess.run(["localedef", "-i", name, "-f", "UTF-8", os.path.join(cls.locales, name + ".UTF-8")],
                           check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales)

    def test_report_under_german_and_czech_locales(self):
        folder = temp_folder(self, "jm-report-locale-")
        book = os.path.join(folder, "kniha.xls")
        write_book(book)
        pdf = os.path.join(folder, "kniha.pdf")
        for name in ("de_DE.UTF-8", "cs_CZ.UTF-8"):
            with self.subTest(locale=name):
                env = private_environment(folder, LOCPATH=self.locales, LC_ALL=name)
                check = subprocess.run(["printf", "%.2f", "590"], capture_output=True, text=True, env=env)
                self.assertEqual(check.stdout, "590,00", "the locale is in effect")
                run = subprocess.run([JIZDOMAT, "report", book, "--format", "json"], capture_output=True, text=True,
                                     env=env)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(json.loads(run.stdout)["total"]["km"]["business"], 150.3)
                run = subprocess.run([JIZDOMAT, "report", book, "--pdf", pdf], capture_output=True, text=True,
                                     env=env)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn("150,3", run.stdout)
                self.assertIn("Náhrada za km: 886,77 Kč", run.stdout)
                text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True,
                                      check=True).stdout
                self.assertIn("Služební km: 100,0", text)


class PurposeKindDriverInTheLoadTest(unittest.TestCase):
    """The Load writes P, Q and S: the arrival's named place gives the purpose,
    either end's the kind (arrival before departure), then DefaultTripKind;
    Driver from the profile unless --driver."""

    def test_precedence_and_driver(self):
        folder = temp_folder(self, "jm-report-load-")
        env = private_environment(folder)
        write_profile(env, {"Driver": "Eva Malá", "DefaultTripKind": "private"})
        records = os.path.join(folder, "records")
        # Each drive goes north from 49.185000 (first fix) to 49.185185 (last), some 20 m; three longitudes.
        write_record_file(os.path.join(records, "a.clb"), "050126", 8 * 3600, lon="01636.5000")
        write_record_file(os.path.join(records, "b.clb"), "050126", 9 * 3600, lon="01640.0000")
        write_record_file(os.path.join(records, "c.clb"), "050126", 10 * 3600, lon="01645.0000")
        places = [
            # Trip a: its arrival alone is named (15 m north of it), with purpose and kind.
            ["Zákazník", "49.18532", "16.6083333", "--radius", "18", "--purpose", "Zákazník Novák", "--kind",
             "business"],
            # Trip b: its departure alone (15 m south of it), with a purpose only: a departure gives no
            # purpose, and the kind is the profile's.
            ["Sklad", "49.184865", "16.6666667", "--radius", "18", "--purpose", "Sklad"],
        ]
        for args in places:
            run = subprocess.run([JIZDOMAT, "places", "add", *args], capture_output=True, text=True, env=env)
            self.assertEqual(run.returncode, 0, run.stderr)
        server = FakeNominatim(self, folder)
        book = os.path.join(folder, "kniha.xls")
        run = subprocess.run([JIZDOMAT, "load", records, "--workbook", book, "--utc", "--nominatim-url",
                              server.base_url], capture_output=True, text=True, env=env, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        sheet = xlrd.open_workbook(book).sheet_by_index(0)
        self.assertEqual([sheet.cell_value(0, c) for c in (15, 16, 18)], ["Účel jízdy", "Druh jízdy", "Řidič"])
        cells = [[sheet.cell_value(r, c) if c < sheet.row_len(r) else "" for c in (15, 16, 18)]
                 for r in range(1, sheet.nrows)]
        self.assertEqual(cells, [["Zákazník Novák", "služební", "Eva Malá"],
                                 ["", "soukromá", "Eva Malá"],
                                 ["", "soukromá", "Eva Malá"]])

        write_profile(env, {"DefaultTripKind": "firemní"})
        run = subprocess.run([JIZDOMAT, "load", records, "--workbook", book, "--utc", "--again", "--driver",
                              "Petr", "--nominatim-url", server.base_url],
                             capture_output=True, text=True, env=env, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr.count("DefaultTripKind"), 1, run.stderr)
        sheet = xlrd.open_workbook(book).sheet_by_index(0)
        self.assertEqual([sheet.cell_value(r, 18) for r in range(4, 7)], ["Petr"] * 3)
        self.assertEqual(sheet.row_len(6), 19)
        self.assertEqual(sheet.cell_value(6, 16), "", "an unknown default kind is no kind")

    def test_driver_and_workbook_values_beginning_with_a_dash(self):
        folder = temp_folder(self, "jm-report-dash-")
        env = private_environment(folder)
        records = os.path.join(folder, "records")
        write_record_file(os.path.join(records, "a.clb"), "050126", 8 * 3600)
        server = FakeNominatim(self, folder)
        run = subprocess.run([JIZDOMAT, b"load", records, b"--workbook", b"-kniha.xls", b"--driver", b"\xe8ek",
                              b"--nominatim-url", server.base_url], capture_output=True, env=env, cwd=folder,
                             timeout=120)
        self.assertEqual(run.returncode, 2)
        self.assertIn("--driver is not UTF-8 text", run.stderr.decode())
        for workbook, driver in ((["--workbook=-kniha.xls"], ["--driver", "-Eva"]),
                                 (["--workbook", "-kniha.xls"], ["--driver=- Petr"])):
            with self.subTest(workbook=workbook, driver=driver):
                run = subprocess.run([JIZDOMAT, "load", records, *workbook, *driver, "--utc", "--again",
                                      "--nominatim-url", server.base_url], capture_output=True, text=True, env=env,
                                     cwd=folder, timeout=120)
                self.assertEqual(run.returncode, 0, run.stderr)
        sheet = xlrd.open_workbook(os.path.join(folder, "-kniha.xls")).sheet_by_index(0)
        self.assertEqual([sheet.cell_value(r, 18) for r in range(1, sheet.nrows)], ["-Eva", "- Petr"])


if __name__ == "__main__":
    main(globals(), "JIZDOMAT")

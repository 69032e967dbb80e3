#!/usr/bin/python3
"""End-to-end tests of `jizdomat report` on a trip book made by xlwt, and of
purpose, kind and driver as a Load writes them (named places, the profile,
--driver), read back with xlrd; the printable book read back with pdftotext.

Usage: test_report_command.py PATH/TO/jizdomat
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import FakeNominatim, main, private_environment, temp_folder, write_record_file  # noqa: E402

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
        folder = os.path.join(self.folder, "config", "KORDEX")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "JizdomatMini.conf"), "w", encoding="utf-8") as f:
            f.write("[JizdomatMini]\n" + "".join("%s=%s\n" % item for item in values.items()))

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
        self.assertEqual(march["km"]["business"], 50.25, "K is 0: the GPS distance counts")
        self.assertEqual(report["total"]["km"], {"business": 150.25, "private": 30, "unclassified": 0})
        self.assertEqual(report["total"]["reimbursement"],
                         {"km": 886.48, "fuel": 379.91, "total": 1266.39})
        self.assertEqual(report["unreadable_rows"], [4])
        self.assertEqual(report["unreadable"], [{"row": 4, "column": "A", "reason": "no_date"}])
        self.assertEqual(digest(self.book), before, "the book is only read")

    def test_period_csv_and_text(self):
        run = self.report(self.book, "--month", "2026-03", "--format", "csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(lines[0].split(",")[:3], ["month", "trips", "km_business"])
        self.assertEqual([line.split(",")[:3] for line in lines[1:]],
                         [["2026-03", "1", "50.25"], ["total", "1", "50.25"]])
        self.assertTrue(lines[1].endswith(",,,"), "no KmRate: no reimbursement")
        run = self.report(self.book, "--year", "2025")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("Celkem", run.stdout)
        text = self.report(self.book).stdout
        self.assertIn("2026-01", text)
        self.assertIn("100,0", text)
        self.assertIn("Řádky, které nelze přečíst jako jízdu (nejsou v součtech):\n"
                      "  řádek 4, sloupec A: bez data, ale se vzdáleností\n", text)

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
        for date, purpose, page in (("05-01-2026", "Porada u zákazníka", 0), ("06-01-2026", None, 0),
                                    ("02-03-2026", "Servis", 1)):
            self.assertIn(date, pages[page])
            if purpose:
                self.assertIn(purpose, pages[page])
        self.assertIn("Služební km: 100,0", pages[0])
        self.assertIn("Soukromé km: 30,0", pages[0])
        self.assertIn("Náhrada celkem: 590,00 Kč", pages[0])
        self.assertIn("Náhrada celkem: 296,48 Kč", pages[1])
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


class PurposeKindDriverInTheLoadTest(unittest.TestCase):
    """The Load writes P, Q and S: the arrival's named place gives the purpose,
    either end's the kind (arrival before departure), then DefaultTripKind;
    Driver from the profile unless --driver."""

    def test_precedence_and_driver(self):
        folder = temp_folder(self, "jm-report-load-")
        env = private_environment(folder)
        os.makedirs(os.path.join(folder, "config", "KORDEX"))
        with open(os.path.join(folder, "config", "KORDEX", "JizdomatMini.conf"), "w", encoding="utf-8") as f:
            f.write("[JizdomatMini]\nDriver=Eva Malá\nDefaultTripKind=private\n")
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

        with open(os.path.join(folder, "config", "KORDEX", "JizdomatMini.conf"), "w", encoding="utf-8") as f:
            f.write("[JizdomatMini]\nDefaultTripKind=firemní\n")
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

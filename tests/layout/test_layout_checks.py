#!/usr/bin/python3
"""The layering and format checks, each shown failing on a tree made wrong on
purpose, so that a check that passes everything cannot pass for one that works.

Usage: test_layout_checks.py
"""
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from jizdomat_test import main, temp_folder  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
LAYERING = os.path.join(HERE, "check_layering.py")
FORMAT = os.path.join(HERE, "check_format.py")

TABLE = """# Working on it

| folder | what it holds | may include |
|---|---|---|
| `records/` | record files | |
| `xls/` | the codec | `records/` |
| `tripbook/` | the trip book | `records/`, `xls/` |
| `cli/` | the command line, on Qt | `records/`, `xls/`, `tripbook/` |
"""


def run(script, root):
    p = subprocess.run([sys.executable, script, root], capture_output=True, text=True, timeout=300)
    return p.returncode, p.stderr


class LayeringCheckTest(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self, "jm-layering-")
        self.write("CONTRIBUTING.md", TABLE)
        self.write("records/TripRecord.h", "#pragma once\n")
        self.write("xls/Sheet.h", '#pragma once\n#include "records/TripRecord.h"\n')
        self.write("xls/Sheet.cpp", '#include "xls/Sheet.h"\n')
        self.write("tripbook/TripBook.cpp", '#include "xls/Sheet.h"\n#include "records/TripRecord.h"\n')
        self.write("cli/main.cpp", '#include <QCoreApplication>\n\n#include "tripbook/TripBook.h"\n')
        self.write("tests/xls/SheetTest.cpp", '#include "tripbook/TripBook.h"\n')  # tests may include anything

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def test_the_program_holds_to_its_layering(self):
        self.assertEqual(run(LAYERING, ROOT), (0, ""))

    def test_a_tree_that_holds_to_the_table_passes(self):
        self.assertEqual(run(LAYERING, self.root), (0, ""))

    def test_each_wrong_tree_fails_naming_its_fault(self):
        cases = [
            ("an include of a folder above",
             "records/Discovery.cpp", '#include "records/TripRecord.h"\n\n#include "xls/Sheet.h"\n',
             "records/Discovery.cpp:3: includes xls/Sheet.h, but records/ may not include xls/"),
            ("an include of a folder beside, not below",
             "xls/Workbook.cpp", '#include "tripbook/TripBook.h"\n',
             "xls/Workbook.cpp:1: includes tripbook/TripBook.h, but xls/ may not include tripbook/"),
            ("two files that include each other through their sources",
             "xls/Workbook.h", '#pragma once\n#include "xls/Sheet.h"\n',
             "files that include each other: xls/Sheet -> xls/Workbook -> xls/Sheet"),
            ("a folder of sources the table does not name",
             "route/RouteKml.cpp", '#include "records/TripRecord.h"\n',
             "route/: a folder of sources that the layering table of CONTRIBUTING.md does not name"),
            ("a Qt header in the core",
             "xls/Workbook.cpp", '#include <string>\n#include <QString>\n',
             "xls/Workbook.cpp:2: includes <QString>, but only app/, cli/, printout/, profile/, viewer/ may use Qt"),
            ("a Qt header by its module's path in the core",
             "records/Discovery.h", '#pragma once\n# include <QtCore/QDir>\n',
             "records/Discovery.h:2: includes <QtCore/QDir>, but only app/, cli/, printout/, profile/, viewer/ may use Qt"),
        ]
        for name, path, text, fault in cases:
            with self.subTest(name):
                self.setUp()
                self.write(path, text)
                if "each other" in name:
                    self.write("xls/Sheet.cpp", '#include "xls/Sheet.h"\n#include "xls/Workbook.h"\n')
                code, err = run(LAYERING, self.root)
                self.assertEqual(code, 1)
                self.assertIn(fault, err.splitlines())

    def test_a_sentence_for_the_user_fails_only_in_a_lower_folder(self):
        cases = [
            ("a Czech sentence in records/", "records/Discovery.cpp",
             'const char* kWhy = "soubor nelze přečíst";\n',
             'records/Discovery.cpp:1: a sentence for the user "soubor nelze přečíst": '
             'records/ reports a kind, the layers above word it'),
            ("a Czech word after an escaped quote in xls/", "xls/Sheet.cpp",
             '#include "xls/Sheet.h"\n// a comment\nconst char* k = "\\"list\\" je plný";\n',
             'xls/Sheet.cpp:3: a sentence for the user "\\"list\\" je plný": '
             'xls/ reports a kind, the layers above word it'),
            ("one of the system's own texts", "records/Discovery.h",
             'const char* k = "Nenalezeny žádné záznamy.";\n', None),
            ("Czech in comments and a character literal", "records/Discovery.cpp",
             "// složka, \"pojmenovaná roura\"\n/* zařízení */ char c = '\"'; const char* k = \"folder\";\n", None),
            ("a Czech sentence in a folder that words for the user", "tripbook/TripBook.cpp",
             'const char* k = "Sešit nelze uložit";\n', None),
        ]
        for name, path, text, fault in cases:
            with self.subTest(name):
                self.setUp()
                self.write(path, text)
                code, err = run(LAYERING, self.root)
                if fault is None:
                    self.assertEqual((code, err), (0, ""))
                else:
                    self.assertEqual(code, 1)
                    self.assertEqual(err.splitlines(), [fault])

    def test_folders_that_the_table_lets_include_each_other_fail(self):
        self.write("CONTRIBUTING.md", TABLE.replace("| `records/` | record files | |",
                                                    "| `records/` | record files | `tripbook/` |"))
        code, err = run(LAYERING, self.root)
        self.assertEqual(code, 1)
        self.assertIn("the folders include each other", err)


class FormatCheckTest(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self, "jm-format-")
        shutil.copy(os.path.join(ROOT, ".clang-format"), self.root)
        os.makedirs(os.path.join(self.root, "xls"))

    def write(self, name, text):
        with open(os.path.join(self.root, name), "w", encoding="utf-8") as f:
            f.write(text)

    def test_the_tree_is_formatted(self):
        self.assertEqual(run(FORMAT, ROOT), (0, ""))

    def test_a_file_clang_format_would_change_fails_by_name(self):
        self.write("xls/Good.cpp", "int Twice(int n)\n{\n    return 2 * n;\n}\n")
        self.assertEqual(run(FORMAT, self.root), (0, ""))
        self.write("xls/Bad.cpp", "int  Twice(int n) { return 2*n; }\n")
        code, err = run(FORMAT, self.root)
        self.assertEqual(code, 1)
        self.assertEqual(err.splitlines(),
                         ["xls/Bad.cpp: clang-format would change it (git clang-format, or clang-format -i)"])


if __name__ == "__main__":
    main(globals())

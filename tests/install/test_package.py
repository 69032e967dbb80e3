#!/usr/bin/python3
"""The Debian package as a user gets it: unpacked into a scratch root with
`dpkg -x`, its jizdomat runs from there (--version, trips on the example
records, load --help from the module in its installed place).

Usage: test_package.py PACKAGE.deb EXAMPLE_RECORDS_FOLDER
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import main, private_environment, temp_folder  # noqa: E402

PACKAGE = None
RECORDS = None


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="jm-package-")
        cls.addClassCleanup(shutil.rmtree, cls.root, ignore_errors=True)
        subprocess.run(["dpkg", "-x", PACKAGE, cls.root], check=True)
        cls.jizdomat = os.path.join(cls.root, "usr", "bin", "jizdomat")

    def run_jizdomat(self, *args):
        env = private_environment(temp_folder(self, "jm-package-home-"))
        return subprocess.run([self.jizdomat, *args], capture_output=True, text=True, env=env, timeout=60)

    def test_the_package_is_named_and_versioned(self):
        fields = subprocess.run(["dpkg-deb", "-f", PACKAGE, "Package", "Version", "Depends", "Maintainer"],
                                capture_output=True, text=True, check=True).stdout
        self.assertIn("Package: jizdomatmini\n", fields)
        self.assertIn("libqt6core6", fields)  # taken from the shared libraries
        self.assertIn("qt6-translations-l10n", fields)  # Qt's own dialogs in Czech
        self.assertIn("libcurl4", fields)  # opened by the first lookup: no binary names it
        version = self.run_jizdomat("--version")
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertIn("Version: %s\n" % version.stdout.split()[1], fields)

    def test_trips_of_the_example_records(self):
        result = self.run_jizdomat("trips", RECORDS)
        self.assertEqual(result.returncode, 0, result.stderr)
        trips = json.loads(result.stdout)
        self.assertEqual(len(trips), len([n for n in os.listdir(RECORDS) if n.endswith(".clb")]))

    def test_load_and_report_help_come_from_the_installed_modules(self):
        for command, option in (("load", "--workbook"), ("report", "--pdf")):
            with self.subTest(command=command):
                result = self.run_jizdomat(command, "--help")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(option, result.stdout)

    def test_the_offline_places_come_with_the_package(self):
        result = self.run_jizdomat("geocode", "50.0927", "14.45", "--server", "offline")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(json.loads(result.stdout)["m_strDisplayName"], "Praha – Karlín")


if __name__ == "__main__":
    main(globals(), "PACKAGE", "RECORDS")

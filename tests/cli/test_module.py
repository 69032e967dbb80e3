#!/usr/bin/python3
"""`jizdomat` opens the module with load and geocode, and the one with report,
only when one of their commands runs.

Usage: test_module.py PATH/TO/jizdomat
"""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import main, temp_folder  # noqa: E402

JIZDOMAT = None


class ModuleTest(unittest.TestCase):
    def test_the_module_is_loaded_only_for_its_commands(self):
        maps = subprocess.run(["ldd", JIZDOMAT], capture_output=True, text=True, check=True).stdout
        for library in ("libcurl", "libpugixml"):
            self.assertNotIn(library, maps)
        p = subprocess.run([JIZDOMAT, "load", "--help"], capture_output=True, text=True, timeout=60)
        self.assertEqual(p.returncode, 0)
        self.assertIn("--workbook", p.stdout)

    def test_only_the_report_loads_qtgui_and_only_the_net_module_libcurl(self):
        folder = os.path.dirname(os.path.abspath(JIZDOMAT))
        for module, loads, leaves in (("jizdomat_net.so", "libcurl", "libQt6Gui"),
                                      ("jizdomat_report.so", "libQt6Gui", "libcurl")):
            with self.subTest(module=module):
                maps = subprocess.run(["ldd", os.path.join(folder, module)], capture_output=True, text=True,
                                      check=True).stdout
                self.assertIn(loads, maps)
                self.assertNotIn(leaves, maps)

    def test_a_missing_module_fails_its_commands_only(self):
        folder = temp_folder(self, "jm-module-")
        alone = os.path.join(folder, "jizdomat")
        shutil.copy(JIZDOMAT, alone)
        for command, module in (("load", "jizdomat_net.so"), ("geocode", "jizdomat_net.so"),
                                ("report", "jizdomat_report.so")):
            p = subprocess.run([alone, command, "--help"], capture_output=True, text=True, timeout=60)
            self.assertEqual((p.returncode, p.stdout), (1, ""))
            self.assertIn("jizdomat: the command '%s' is missing: " % command, p.stderr)
            self.assertIn(module, p.stderr)
        p = subprocess.run([alone, "trips", folder], capture_output=True, text=True, timeout=60)
        self.assertEqual((p.returncode, p.stdout), (0, "[]\n"))

if __name__ == "__main__":
    main(globals(), "JIZDOMAT")

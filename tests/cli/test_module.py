#!/usr/bin/python3
"""`jizdomat` opens the module with load and geocode only when one of them runs.

Usage: test_module.py PATH/TO/jizdomat
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

JIZDOMAT = None


class ModuleTest(unittest.TestCase):
    def test_the_module_is_loaded_only_for_its_commands(self):
        maps = subprocess.run(["ldd", JIZDOMAT], capture_output=True, text=True, check=True).stdout
        for library in ("libcurl", "libgsf", "libpugixml"):
            self.assertNotIn(library, maps)
        p = subprocess.run([JIZDOMAT, "load", "--help"], capture_output=True, text=True, timeout=60)
        self.assertEqual(p.returncode, 0)
        self.assertIn("--workbook", p.stdout)

    def test_a_missing_module_fails_its_commands_only(self):
        folder = tempfile.mkdtemp(prefix="jm-module-")
        try:
            alone = os.path.join(folder, "jizdomat")
            shutil.copy(JIZDOMAT, alone)
            for command in ("load", "geocode"):
                p = subprocess.run([alone, command, "--help"], capture_output=True, text=True, timeout=60)
                self.assertEqual((p.returncode, p.stdout), (1, ""))
                self.assertIn("jizdomat: the command '%s' is missing: " % command, p.stderr)
                self.assertIn("jizdomat_net.so", p.stderr)
            p = subprocess.run([alone, "trips", folder], capture_output=True, text=True, timeout=60)
            self.assertEqual((p.returncode, p.stdout), (0, "[]\n"))
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    JIZDOMAT = os.path.abspath(sys.argv.pop(1))
    unittest.main()

#!/usr/bin/python3
"""`jizdomat` opens the module with load and geocode, and the one with report,
only when one of their commands runs; libcurl is opened only when a request
needs it.

Usage: test_module.py PATH/TO/jizdomat
"""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import main, private_environment, temp_folder  # noqa: E402

JIZDOMAT = None


class ModuleTest(unittest.TestCase):
    def test_the_module_is_loaded_only_for_its_commands(self):
        maps = subprocess.run(["ldd", JIZDOMAT], capture_output=True, text=True, check=True).stdout
        for library in ("libcurl", "libpugixml"):
            self.assertNotIn(library, maps)
        p = subprocess.run([JIZDOMAT, "load", "--help"], capture_output=True, text=True, timeout=60)
        self.assertEqual(p.returncode, 0)
        self.assertIn("--workbook", p.stdout)

    def test_only_the_report_loads_qtgui_and_no_module_libcurl(self):
        folder = os.path.dirname(os.path.abspath(JIZDOMAT))
        for module, loads, leaves in (("jizdomat_net.so", "libpugixml", ("libQt6Gui", "libcurl")),
                                      ("jizdomat_report.so", "libQt6Gui", ("libcurl",))):
            with self.subTest(module=module):
                maps = subprocess.run(["ldd", os.path.join(folder, module)], capture_output=True, text=True,
                                      check=True).stdout
                self.assertIn(loads, maps)
                for library in leaves:
                    self.assertNotIn(library, maps)

    def opened_libraries(self, arguments, env):
        """The run's exit status, its standard error without the loader's lines,
        and the names of the libraries the loader opened."""
        p = subprocess.run([JIZDOMAT, *arguments], capture_output=True, text=True, timeout=120,
                           env=dict(env, LD_DEBUG="files"))
        opened = {line.split("file=", 1)[1].split()[0] for line in p.stderr.splitlines()
                  if "file=" in line and ("needed by" in line or "dynamically loaded by" in line)}
        errors = "\n".join(line for line in p.stderr.splitlines() if not line.lstrip().split(":")[0].isdigit())
        return p.returncode, errors, opened

    def test_libcurl_is_opened_only_by_a_request(self):
        folder = temp_folder(self, "jm-module-")
        env = private_environment(folder)
        records = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "records")
        book = os.path.join(folder, "book.xls")
        status, errors, opened = self.opened_libraries(
            ["load", records, "--workbook", book, "--server", "offline", "--no-cache"], env)
        self.assertEqual(status, 0, errors)
        self.assertIn("jizdomat_net.so", " ".join(opened))
        self.assertFalse([name for name in opened if "libcurl" in name], opened)
        # A request opens it: here one to a closed port, which fails after the opening.
        status, errors, opened = self.opened_libraries(
            ["geocode", "49.2", "16.6", "--no-cache", "--nominatim-url", "http://127.0.0.1:9/"], env)
        self.assertNotEqual(status, 0)
        self.assertIn("libcurl.so.4", opened)

    def test_a_libcurl_that_cannot_be_opened_is_named_once(self):
        folder = temp_folder(self, "jm-module-")
        broken = os.path.join(folder, "lib")
        os.makedirs(broken)
        open(os.path.join(broken, "libcurl.so.4"), "w").close()  # not a library: dlopen refuses it
        env = private_environment(folder, LD_LIBRARY_PATH=broken)
        p = subprocess.run([JIZDOMAT, "geocode", "49.2", "16.6", "--no-cache", "--nominatim-url",
                            "http://127.0.0.1:9/"], capture_output=True, text=True, timeout=60, env=env)
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertIn("libcurl cannot be opened (", p.stderr)
        self.assertIn('"status": "0x8007007E"', p.stdout)
        records = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "records")
        p = subprocess.run([JIZDOMAT, "load", records, "--workbook", os.path.join(folder, "book.xls"), "--no-cache",
                            "--nominatim-url", "http://127.0.0.1:9/"], capture_output=True, text=True, timeout=120,
                           env=env)
        self.assertEqual(p.stderr.count("libcurl cannot be opened ("), 1, p.stderr)
        self.assertIn('the places are "?"', p.stderr)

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

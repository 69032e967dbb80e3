#!/usr/bin/python3
"""`cmake --install` into a scratch DESTDIR: every file in its place, the desktop
entry and the AppStream metainfo judged by their own validators, the man pages
by man's warnings, and the installed jizdomat runs, its net module included.

Usage: test_install.py CMAKE BUILD_DIR VERSION
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import main, private_environment, temp_folder  # noqa: E402

CMAKE = None
BUILD = None
VERSION = None
APP_ID = "cz.kordex.JizdomatMini"


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="jm-install-")
        cls.addClassCleanup(shutil.rmtree, cls.root, ignore_errors=True)
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/usr"], check=True, capture_output=True,
                       env=dict(os.environ, DESTDIR=cls.root))
        cls.usr = os.path.join(cls.root, "usr")

    def path(self, *parts):
        return os.path.join(self.usr, *parts)

    def test_every_file_is_in_its_place(self):
        for part in ("bin/jizdomat", "bin/JizdomatMini", "share/applications/%s.desktop" % APP_ID,
                     "share/icons/hicolor/48x48/apps/%s.png" % APP_ID, "share/metainfo/%s.metainfo.xml" % APP_ID,
                     "share/man/man1/jizdomat.1", "share/man/man1/JizdomatMini.1", "share/jizdomat/cities500.jmplaces"):
            with self.subTest(part=part):
                self.assertTrue(os.path.isfile(self.path(part)), part)
        for module in ("jizdomat_net.so", "jizdomat_report.so"):
            with self.subTest(module=module):
                found = [os.path.join(folder, name) for folder, _, names in os.walk(self.path("lib"))
                         for name in names if name == module]
                self.assertEqual(len(found), 1, found)
                self.assertEqual(os.path.basename(os.path.dirname(found[0])), "jizdomat")

    def test_desktop_entry_and_metainfo_are_valid(self):
        for command in (["desktop-file-validate", self.path("share/applications/%s.desktop" % APP_ID)],
                        ["appstreamcli", "validate", "--no-net", "--pedantic",
                         self.path("share/metainfo/%s.metainfo.xml" % APP_ID)]):
            with self.subTest(command=command[0]):
                result = subprocess.run(command, capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertNotIn("error", (result.stdout + result.stderr).lower())
        with open(self.path("share/metainfo/%s.metainfo.xml" % APP_ID), encoding="utf-8") as f:
            self.assertIn('version="%s"' % VERSION, f.read())

    def test_man_pages_render_without_warnings(self):
        for page in ("jizdomat.1", "JizdomatMini.1"):
            with self.subTest(page=page):
                result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                                         self.path("share/man/man1", page)],
                                        capture_output=True, text=True,
                                        env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
                self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_the_installed_program_runs_with_its_module(self):
        env = private_environment(temp_folder(self, "jm-install-home-"))
        jizdomat = self.path("bin/jizdomat")
        version = subprocess.run([jizdomat, "--version"], capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual((version.returncode, version.stdout), (0, "jizdomat %s\n" % VERSION))
        load = subprocess.run([jizdomat, "load", "--help"], capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual(load.returncode, 0, load.stderr)
        self.assertIn("--workbook", load.stdout)
        # The offline places are found at their installed place, by the path from bin/.
        brno = subprocess.run([jizdomat, "geocode", "49.2238", "16.5201", "--server", "offline"],
                              capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual(brno.returncode, 0, brno.stderr)
        self.assertIn('"m_strDisplayName": "Brno"', brno.stdout)


if __name__ == "__main__":
    main(globals(), "CMAKE", "BUILD", texts=("VERSION",))

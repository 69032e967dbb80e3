#!/usr/bin/python3
"""jizdomat route end to end: the written file, the default path, exit statuses,
and --open with a stand-in viewer or none at all.

Usage: test_route_command.py JIZDOMAT RECORD_FILE
"""
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import main, temp_folder  # noqa: E402

JIZDOMAT = None
RECORD = None


def point_lines(kml_path):
    with open(kml_path, "rb") as f:
        text = f.read().decode("ascii")
    body = text.split("<coordinates>\r\n", 1)[1].split("</coordinates>", 1)[0]
    return body.split("\r\n")[:-1]


class RouteCommandTest(unittest.TestCase):
    def setUp(self):
        self.dir = temp_folder(self, "jm-route-")
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        self.env = dict(os.environ, PATH=self.bin, XDG_DATA_HOME=os.path.join(self.dir, "data"),
                        HOME=self.dir)

    def run_route(self, *args):
        return subprocess.run([JIZDOMAT, "route", *args], env=self.env, capture_output=True,
                              text=True, timeout=60)

    def test_writes_the_route_to_the_given_path(self):
        out = os.path.join(self.dir, "trip.kml")
        result = self.run_route(RECORD, "--output", out)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))
        points = point_lines(out)
        self.assertGreater(len(points), 100)
        lon, lat, alt = points[0].split(",")
        self.assertAlmostEqual(float(lat), 49.15, delta=0.2)
        self.assertAlmostEqual(float(lon), 16.6, delta=0.2)
        self.assertEqual(alt, "0")

    def test_paths_in_bytes_that_are_not_utf8(self):
        folder = os.path.join(os.fsencode(self.dir), b"karta-\xe9")
        os.mkdir(folder)
        record = os.path.join(folder, b"j\xedzda.clb")
        shutil.copyfile(RECORD, record)
        out = os.path.join(folder, b"trasa-\xe9.kml")
        result = subprocess.run([JIZDOMAT, "route", record, "--output", out], env=self.env, capture_output=True,
                                timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertGreater(len(point_lines(os.fsdecode(out))), 100)

    def test_default_path_is_test_kml_in_the_application_folder(self):
        result = self.run_route(RECORD)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.isfile(os.path.join(self.dir, "data", "KORDEX", "JizdomatMini", "TEST.KML")))

    def test_a_receiver_of_several_systems_gives_its_route_and_bad_fixes_are_told(self):
        # gpsd, test/daemon/bu353-glonass.log (BSD-2-Clause, the GPSD project): $GNRMC only;
        # the second fix is made into one without a date.
        record = os.path.join(self.dir, "gn.clb")
        with open(record, "w", encoding="ascii") as f:
            f.write("$GNRMC,081403.000,A,5541.1938,N,03737.2875,E,0.63,259.33,260514,,,A*7F\n"
                    "$GNRMC,081404.000,A,5541.1939,N,03737.2887,E,0.53,261.98,,,,A*7D\n"
                    "$GNRMC,081405.000,A,5541.1941,N,03737.2893,E,0.51,265.95,260514,,,A*7D\n")
        out = os.path.join(self.dir, "trip.kml")
        result = self.run_route(record, "--output", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.splitlines(),
                         [record + ':2: poloha GPS přeskočena: datum "" a čas "081404.000" musí mít po šesti znacích.'])
        self.assertEqual(point_lines(out), ["37.621458,55.686563,0", "37.621488,55.686568,0"])

    def test_a_record_file_that_cannot_be_opened_fails_and_writes_nothing(self):
        out = os.path.join(self.dir, "trip.kml")
        missing = os.path.join(self.dir, "gone.clb")
        result = self.run_route(missing, "--output", out)
        self.assertEqual(result.returncode, 1)
        self.assertIn(missing, result.stderr)
        self.assertFalse(os.path.exists(out))

    def test_only_a_kml_file_or_no_file_is_written(self):
        record = os.path.join(self.dir, "copy.clb")
        with open(RECORD, "rb") as src, open(record, "wb") as dst:
            dst.write(src.read())
        notes = os.path.join(self.dir, "notes.txt")
        with open(notes, "w") as f:
            f.write("not a route\n")
        cases = [("a device", "/dev/null", "zařízení"), ("a folder", self.dir, "složka"),
                 ("the record file itself", record, "soubor záznamu"),
                 ("a link to the record file", os.path.join(self.dir, "link.kml"), "soubor záznamu"),
                 ("another kind of file", notes, "není to dokument KML")]
        os.symlink(record, os.path.join(self.dir, "link.kml"))
        for name, out, said in cases:
            with self.subTest(name):
                before = os.stat(out)
                result = self.run_route(record, "--output", out)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(said, result.stderr)
                after = os.stat(out)
                self.assertEqual((after.st_ino, after.st_mode), (before.st_ino, before.st_mode))

    def test_output_that_cannot_be_written_fails(self):
        def loop_of_links(out):
            os.symlink(out + ".other", out)
            os.symlink(out, out + ".other")

        gone = os.path.join(self.dir, "gone")
        cases = [
            ("a missing folder", os.path.join(self.dir, "missing", "trip.kml"), None),
            ("a loop of links", os.path.join(self.dir, "loop.kml"), loop_of_links),
            # A relative path, the working folder deleted under the program.
            ("a deleted working folder", "trip.kml", None),
        ]
        for name, out, prepare in cases:
            with self.subTest(name):
                if prepare:
                    prepare(out)
                command = [JIZDOMAT, "route", os.path.abspath(RECORD), "--output", out]
                if name == "a deleted working folder":
                    os.mkdir(gone)
                    command = ["/bin/sh", "-c", 'cd "$0" && /bin/rmdir "$0" && exec "$@"', gone, *command]
                result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(out, result.stderr)

    def test_usage_errors(self):
        for args in ([], [RECORD, RECORD], [RECORD, "--bogus"], [RECORD, "--output"]):
            with self.subTest(args=args):
                result = self.run_route(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertTrue(result.stderr)

    def test_help(self):
        result = self.run_route("--help")
        self.assertEqual(result.returncode, 0)
        self.assertIn("--open", result.stdout)

    def test_open_hands_the_file_to_the_viewer(self):
        called = os.path.join(self.dir, "called.txt")
        viewer = os.path.join(self.bin, "google-earth-pro")
        with open(viewer, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{called}.part"\n/bin/mv "{called}.part" "{called}"\n')
        os.chmod(viewer, 0o755)
        out = os.path.join(self.dir, "trip.kml")
        result = self.run_route(RECORD, "--output", out, "--open")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        deadline = time.time() + 10
        while not os.path.exists(called) and time.time() < deadline:
            time.sleep(0.02)
        with open(called) as f:
            self.assertEqual(f.read(), out + "\n")

    def test_open_without_a_viewer_says_so_and_keeps_the_file(self):
        out = os.path.join(self.dir, "trip.kml")
        result = self.run_route(RECORD, "--output", out, "--open")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(len(result.stderr.splitlines()), 1)
        self.assertGreater(len(point_lines(out)), 100)


if __name__ == "__main__":
    main(globals(), "JIZDOMAT", "RECORD")

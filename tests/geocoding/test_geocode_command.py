#!/usr/bin/python3
"""End-to-end tests of `jizdomat geocode` against the stand-in Nominatim on 127.0.0.1.

Usage: test_geocode_command.py PATH/TO/jizdomat
"""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import FakeNominatim, main, private_environment, temp_folder  # noqa: E402

JIZDOMAT = None
PLACE_FIELDS = ["m_strPlaceId", "m_nOsmType", "m_strOsmId", "m_strDisplayName", "m_strHouseNumber",
                "m_strRoad", "m_strVillage", "m_strTown", "m_strCity", "m_strCounty", "m_strPostcode",
                "m_strCountry", "m_strCountryCode"]


class GeocodeCommandTest(unittest.TestCase):
    def setUp(self):
        self.folder = temp_folder(self, "jm-geocode-")
        self.server = FakeNominatim(self, self.folder)
        self.base_url = self.server.base_url
        # A profile of its own, so that the user's stored server URLs do not count.
        self.env = private_environment(self.folder)
        self.temp = self.env["TMPDIR"]

    def geocode(self, *args):
        run = subprocess.run([JIZDOMAT, "geocode", *args], capture_output=True, text=True,
                             env=self.env, timeout=60)
        self.assertEqual(os.listdir(self.temp), [], "an answer file was left behind")
        return run

    def requests(self):
        return self.server.requests()

    def test_lookup_prints_status_then_place_fields(self):
        cases = [  # arguments, the request the server saw
            (["-33.5", "14.25", "--nominatim-url", None],
             "/reverse?format=xml&zoom=18&addressdetails=1&lat=-33.500000&lon=14.250000"),
            (["--server", "mapquest", "--nominatim-url", None, "50.087451", "-0.5"],
             "/nominatim/v1/reverse?format=xml&zoom=18&addressdetails=1&lat=50.087451&lon=-0.500000"),
        ]
        for args, request in cases:
            with self.subTest(args=args):
                run = self.geocode(*[self.base_url if a is None else a for a in args])
                self.assertEqual(run.returncode, 0, run.stderr)
                lines = run.stdout.splitlines()
                self.assertEqual(len(lines), 1)
                answer = json.loads(lines[0])
                self.assertEqual(list(answer), ["status"] + PLACE_FIELDS)
                self.assertEqual(answer["status"], "0x00000000")
                self.assertEqual(answer["m_nOsmType"], 2)
                self.assertEqual(answer["m_strCountry"], "Česko")
                self.assertIn("Náměstí Svobody", answer["m_strDisplayName"])
                self.assertEqual(self.requests()[-1], request)

    def test_failed_lookup_exits_1_with_its_status(self):
        run = self.geocode("49.2", "16.6", "--nominatim-url", "http://127.0.0.1:9/")
        self.assertEqual(run.returncode, 1)
        answer = json.loads(run.stdout)
        self.assertEqual(answer["status"], "0x80072EFD")
        self.assertEqual(answer["m_strDisplayName"], "")

    def test_usage_errors_exit_2(self):
        for args in (["49.2"], ["49.2", "east"], ["49.2", "16.6", "--server", "google"], ["1", "2", "3"]):
            with self.subTest(args=args):
                run = self.geocode(*args)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, "")
                self.assertNotEqual(run.stderr, "")


if __name__ == "__main__":
    main(globals(), "JIZDOMAT")

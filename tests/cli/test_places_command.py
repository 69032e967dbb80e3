#!/usr/bin/python3
"""End-to-end tests of `jizdomat places` and of the place cache seen through
`jizdomat geocode`, against the stand-in Nominatim on 127.0.0.1.

Usage: test_places_command.py PATH/TO/jizdomat
"""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import FakeNominatim, main, private_environment, temp_folder  # noqa: E402

JIZDOMAT = None


class PlacesCommandTest(unittest.TestCase):
    def setUp(self):
        home = self.folder = temp_folder(self, "jm-places-")
        self.env = private_environment(home)
        self.named = os.path.join(home, "data", "KORDEX", "JizdomatMini", "named-places.sqlite")
        self.cache = os.path.join(home, "cache", "KORDEX", "JizdomatMini", "places.sqlite")

    def places(self, *args):
        return subprocess.run([JIZDOMAT, "places", *args], capture_output=True, text=True, env=self.env,
                              timeout=60)

    def listed(self, *args):
        run = self.places("list", *args)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout

    def test_usage_errors_exit_2_and_store_nothing(self):
        cases = [
            [], ["rename"], ["add"], ["add", "Domov", "49.2"], ["add", "Domov", "49.2", "16.6", "7"],
            ["add", "", "49.2", "16.6"], ["add", "Domov", "90.5", "16.6"], ["add", "Domov", "49.2", "-180.5"],
            ["add", "Domov", "nan", "16.6"], ["add", "Domov", "49.2", "inf"], ["add", "Domov", "sever", "16.6"],
            ["add", "Domov", "49.2", "16.6", "--radius", "0"], ["add", "Domov", "49.2", "16.6", "--radius", "-5"],
            ["add", "Domov", "49.2", "16.6", "--radius", "daleko"], ["add", "Domov", "49.2", "16.6", "--radius"],
            ["list", "--format", "xml"], ["list", "extra"], ["remove"], ["clear-cache", "now"],
            ["add", "Domov", "49.2", "16.6", "--kind", "služební"], ["add", "Domov", "49.2", "16.6", "--kind", ""],
            ["add", "Domov", "49.2", "16.6", "--kind"], ["add", "Domov", "49.2", "16.6", "--purpose"],
        ]
        for args in cases:
            with self.subTest(args=args):
                run = self.places(*args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertEqual(run.stdout, "")
                self.assertNotEqual(run.stderr, "")
        self.assertFalse(os.path.exists(self.named))

    def test_option_values_beginning_with_a_dash(self):
        for args, purpose in ((["--purpose=-servis"], "-servis"), (["--purpose", "- servis"], "- servis"),
                              (["--purpose", "--kind"], "--kind"), (["--radius", "40", "--purpose", "-5"], "-5")):
            with self.subTest(args=args):
                run = self.places("add", "Servis", "49.1", "16.6", *args)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(json.loads(self.listed())[0]["purpose"], purpose)

    def test_a_name_or_purpose_not_in_utf8_is_refused(self):
        for args in ([b"Bad\xff\xfeName", b"49.1", b"16.6"], [b"Domov", b"49.1", b"16.6", b"--purpose", b"\xe8ist"],
                     [b"Domov", b"49.1", b"16.6", b"--purpose=\xe8ist"]):
            with self.subTest(args=args):
                run = subprocess.run([JIZDOMAT, b"places", b"add", *args], capture_output=True, env=self.env,
                                     timeout=60)
                self.assertEqual(run.returncode, 2)
                self.assertIn("is not UTF-8 text", run.stderr.decode())
        run = subprocess.run([JIZDOMAT, b"places", b"remove", b"Bad\xffName"], capture_output=True, env=self.env,
                             timeout=60)
        self.assertEqual(run.returncode, 2)
        self.assertFalse(os.path.exists(self.named))

    def test_add_replace_list_and_remove(self):
        self.assertEqual(self.listed(), "[]\n")
        self.assertIn("no named place 'Domov'", self.places("remove", "Domov").stderr)
        self.assertFalse(os.path.exists(self.named), "listing made a file")
        for args in (["Kancelář", "-33.5", "-70.25"], ["Domov", "49.1951", "16.6068", "--radius", "80"],
                     ["Kancelář", "-33.5", "-70.5", "--radius=40", "--purpose", 'Porada "A"', "--kind", "business"],
                     ["Chata", "50", "15", "--kind=private"]):
            run = self.places("add", *args)
            self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(json.loads(self.listed("--format", "json")), [
            {"name": "Chata", "lat": 50, "lon": 15, "radius": 150, "purpose": "", "kind": "private"},
            {"name": "Domov", "lat": 49.1951, "lon": 16.6068, "radius": 80, "purpose": "", "kind": ""},
            {"name": "Kancelář", "lat": -33.5, "lon": -70.5, "radius": 40, "purpose": 'Porada "A"',
             "kind": "business"},
        ])
        self.assertEqual(self.listed("--format", "csv"),
                         'name,lat,lon,radius,purpose,kind\n"Chata",50,15,150,"",private\n'
                         '"Domov",49.1951,16.6068,80,"",\n"Kancelář",-33.5,-70.5,40,"Porada ""A""",business\n')
        self.assertEqual(self.places("add", "Kancelář", "-33.5", "-70.5").returncode, 0)
        self.assertEqual(json.loads(self.listed())[2]["purpose"], "", "a replaced place loses its purpose")
        self.assertEqual(self.places("remove", "Chata").returncode, 0)
        self.assertEqual(self.places("remove", "Chata").returncode, 1)
        self.assertEqual(self.places("remove", "Domov").returncode, 0)
        self.assertEqual([p["name"] for p in json.loads(self.listed())], ["Kancelář"])
        self.assertEqual(os.stat(self.named).st_mode & 0o777, 0o600)
        self.assertEqual(os.stat(os.path.dirname(self.named)).st_mode & 0o777, 0o700)

    def test_damaged_named_places_are_reported_and_left_alone(self):
        os.makedirs(os.path.dirname(self.named))
        with open(self.named, "w", encoding="utf-8") as f:
            f.write("Domov 49.1951 16.6068\n")
        for args in (["list"], ["add", "Chata", "49", "16"], ["remove", "Domov"]):
            with self.subTest(args=args):
                run = self.places(*args)
                self.assertEqual(run.returncode, 1)
                self.assertIn(self.named, run.stderr)
        with open(self.named, encoding="utf-8") as f:
            self.assertEqual(f.read(), "Domov 49.1951 16.6068\n")

    def test_clear_cache_also_removes_a_damaged_cache_set_aside_and_says_so(self):
        server = FakeNominatim(self, self.folder)
        os.makedirs(os.path.dirname(self.cache))
        with open(self.cache, "w", encoding="utf-8") as f:
            f.write("not a database, the history of where you have been\n")
        geocode = subprocess.run([JIZDOMAT, "geocode", "49.5", "16.5", "--nominatim-url", server.base_url],
                                 capture_output=True, text=True, env=self.env, timeout=60)
        self.assertEqual(geocode.returncode, 0, geocode.stderr)
        self.assertIn(self.cache + ".damaged", geocode.stderr)
        run = self.places("clear-cache")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.splitlines(), ["Cleared: " + self.cache, "Removed: " + self.cache + ".damaged"])
        self.assertEqual(sorted(n for n in os.listdir(os.path.dirname(self.cache)) if "damaged" in n), [])
        # Only a set-aside file left: it goes, and nothing is made.
        os.remove(self.cache)
        with open(self.cache + ".damaged", "w", encoding="utf-8") as f:
            f.write("old history\n")
        run = self.places("clear-cache")
        self.assertEqual(run.stdout.splitlines(), ["Removed: " + self.cache + ".damaged"])
        self.assertEqual(os.listdir(os.path.dirname(self.cache)), [])

    def test_geocode_uses_the_cache_until_it_is_cleared(self):
        server = FakeNominatim(self, self.folder)
        url = server.base_url

        def geocode(*extra):
            run = subprocess.run([JIZDOMAT, "geocode", "-33.5", "14.25", "--nominatim-url", url, *extra],
                                 capture_output=True, text=True, env=self.env, timeout=60)
            self.assertEqual(run.returncode, 0, run.stderr)
            return json.loads(run.stdout)

        self.assertEqual(self.places("add", "Domov", "-33.5", "14.25").returncode, 0)
        cases = [  # extra options, "cached", requests so far
            ([], False, 1), ([], True, 1), (["--no-cache"], False, 2), ([], True, 2),
            ("clear", False, 3),
        ]
        for extra, cached, requests in cases:
            with self.subTest(extra=extra):
                if extra == "clear":
                    self.assertEqual(self.places("clear-cache").returncode, 0)
                    extra = []
                answer = geocode(*extra)
                self.assertEqual(answer["cached"], cached)
                self.assertIn("Náměstí Svobody -33.500000", answer["m_strDisplayName"])
                self.assertEqual(answer["m_strCountry"], "Česko")
                self.assertEqual(len(server.requests()), requests)
        # Clearing the cache keeps the named places.
        self.assertEqual([p["name"] for p in json.loads(self.listed())], ["Domov"])
        for name in os.listdir(os.path.dirname(self.cache)):
            self.assertEqual(os.stat(os.path.join(os.path.dirname(self.cache), name)).st_mode & 0o777, 0o600)


if __name__ == "__main__":
    main(globals(), "JIZDOMAT")

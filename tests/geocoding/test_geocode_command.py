#!/usr/bin/python3
"""End-to-end tests of `jizdomat geocode` against the stand-in Nominatim on 127.0.0.1.

Usage: test_geocode_command.py PATH/TO/jizdomat
"""
import json
import os
import socket
import subprocess
import sys
import threading
import time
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
                self.assertEqual(list(answer), ["status", "cached"] + PLACE_FIELDS)
                self.assertIs(answer["cached"], False)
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

    def test_usage_errors_exit_2_and_send_nothing(self):
        url = ["--nominatim-url", self.base_url]
        for args in (["49.2"], ["49.2", "east"], ["49.2", "16.6", "--server", "google"], ["1", "2", "3"],
                     ["nan", "16", *url], ["91", "0", *url], ["0", "181", *url], ["-90.5", "0", *url],
                     ["0", "-inf", *url], ["49.2", "16.6", "--nominatim-url"], ["49.2", "16.6", "--server"],
                     ["--nominatim-url", "--server", "osm", "49.2", "16.6"]):
            with self.subTest(args=args):
                run = self.geocode(*args)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, "")
                self.assertNotEqual(run.stderr, "")
        self.assertEqual(self.requests(), [])

    def test_an_option_without_its_value_is_named(self):
        for args, option in ((["-5", "-5", "--nominatim-url"], "--nominatim-url"),
                             (["-5", "-5", "--server"], "--server"),
                             (["49.2", "16.6", "--nominatim-url"], "--nominatim-url")):
            with self.subTest(args=args):
                run = self.geocode(*args)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stderr.splitlines()[0], "Missing value after '%s'." % option)

    def write_profile(self, **values):
        os.makedirs(os.path.join(self.folder, "config", "KORDEX"), exist_ok=True)
        with open(os.path.join(self.folder, "config", "KORDEX", "JizdomatMini.conf"), "w") as f:
            f.write("[JizdomatMini]\n" + "".join("%s=%s\n" % item for item in values.items()))

    def test_offline_places_answer_without_a_request_or_the_cache(self):
        cases = [  # position, text, country code
            (["49.2238", "16.5201"], "Brno", "cz"),  # Bystrc, inside Brno
            (["50.0927", "14.45"], "Praha – Karlín", "cz"),
            (["49.5633", "15.4256"], "Věž (2 km Z)", "cz"),
            (["48.144", "17.11"], "Bratislava – Staré Mesto, SK", "sk"),
            (["50.4110", "12.9242"], "Jáchymov (6 km S)", "cz"),  # Boží Dar, by Kurort Oberwiesenthal
            (["49.7480", "18.6420"], "Cieszyn, PL", "pl"),  # 1 km inside Poland, by Český Těšín
        ]
        for args, text, country in cases:
            with self.subTest(args=args):
                run = self.geocode(*args, "--server", "offline")
                self.assertEqual(run.returncode, 0, run.stderr)
                answer = json.loads(run.stdout)
                self.assertEqual(list(answer), ["status", "cached"] + PLACE_FIELDS)
                self.assertEqual(answer["status"], "0x00000000")
                self.assertIs(answer["cached"], False)
                self.assertEqual(answer["m_strDisplayName"], text)
                self.assertEqual(answer["m_strCountryCode"], country)
        self.assertEqual(self.requests(), [])
        self.assertFalse(os.path.exists(os.path.join(self.folder, "cache")), "the cache was opened")

        at_sea = self.geocode("55", "3", "--server", "offline")
        self.assertEqual(at_sea.returncode, 1)
        self.assertEqual(json.loads(at_sea.stdout)["m_strDisplayName"], "")

        with_url = self.geocode("49.2", "16.6", "--server", "offline", "--nominatim-url", self.base_url)
        self.assertEqual(with_url.returncode, 2)
        self.assertIn("--nominatim-url", with_url.stderr)
        self.assertEqual(with_url.stdout, "")

    def test_a_missing_or_damaged_places_file_is_named_and_the_lookup_fails(self):
        damaged = os.path.join(self.folder, "damaged.jmplaces")
        with open(damaged, "wb") as f:
            f.write(b"JMPLACES" + os.urandom(500))
        for path in [os.path.join(self.folder, "missing.jmplaces"), damaged]:
            with self.subTest(path=path):
                self.write_profile(OfflinePlacesFile=path)
                run = self.geocode("49.2", "16.6", "--server", "offline")
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stderr.count(path), 1, run.stderr)
                self.assertNotEqual(json.loads(run.stdout)["status"], "0x00000000")

    def test_help_names_the_command(self):
        run = self.geocode("--help")
        self.assertEqual(run.returncode, 0)
        self.assertTrue(run.stdout.startswith("Usage: jizdomat geocode [options] LAT LON\n"), run.stdout)

    def test_a_dripping_server_is_given_up_at_the_profiles_deadline(self):
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        stop = threading.Event()
        self.addCleanup(stop.set)

        def drip():
            connection, _ = listener.accept()
            with connection:
                connection.recv(4096)
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5000\r\n\r\n")
                while not stop.wait(0.5):  # two bytes a second: never a stall
                    try:
                        connection.sendall(b"<x")
                    except OSError:
                        return

        threading.Thread(target=drip, daemon=True).start()
        os.makedirs(os.path.join(self.folder, "config", "KORDEX"))
        with open(os.path.join(self.folder, "config", "KORDEX", "JizdomatMini.conf"), "w") as f:
            f.write("[JizdomatMini]\nLookupDeadlineSeconds=2\n")
        started = time.monotonic()
        run = self.geocode("49.2", "16.6", "--nominatim-url", "http://127.0.0.1:%d/" % listener.getsockname()[1])
        # Dripped to its end, the answer would take 40 minutes: the bound only
        # catches a deadline that is not kept, however slow the machine.
        self.assertLess(time.monotonic() - started, 60)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(json.loads(run.stdout)["status"], "0x80072EE2")


if __name__ == "__main__":
    main(globals(), "JIZDOMAT")

#!/usr/bin/python3
"""End-to-end tests of `jizdomat trips`: a folder of record files in, trips out.

Usage: test_trips_command.py PATH/TO/jizdomat
"""
import csv
import io
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import main, temp_folder, write_record_file  # noqa: E402

JIZDOMAT = None

FIELDS = ["strDeparturePlace", "strArrivalPlace", "nSortKey", "strRecordFile", "strFolder",
          "dFuelDeparture", "dFuelArrival", "dOdometerDeparture", "dOdometerArrival", "dDistanceGps",
          "dDistanceOdometer", "dMaxSpeed", "nProbeFixes", "dDepartureLat", "dDepartureLon",
          "dArrivalLat", "dArrivalLon", "bHasFix", "strDepartureTime", "strDepartureDate",
          "strArrivalTime", "strArrivalDate", "bRefuelled", "dRefuelledAmount"]
NO_RECORDS = "Nenalezeny žádné záznamy."
NO_GPS = ("Nalezené záznamy neobsahují data z GPS přijímače, "
          "překonrolujte nastaveni GPS v OS Android !")


def write_trip(path, date, start, **options):
    """The logger writes CR LF."""
    write_record_file(path, date, start, newline="\r\n", **options)


def run(*args, cwd=None):
    p = subprocess.run([JIZDOMAT, "trips", *args], capture_output=True, text=True, cwd=cwd, timeout=60)
    return p.returncode, p.stdout, p.stderr


class TripsCommandTest(unittest.TestCase):
    def setUp(self):
        self.dir = temp_folder(self, "jm-trips-")

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def test_trips_of_a_folder_in_time_order_with_fuel_carried_and_refuelling(self):
        # Named against their time order, so the order must come from the probe.
        write_trip(self.path("rec", "b.clb"), "140524", 7 * 3600,
                   can=lambda i: "R800,S%d,T%d,L%.1f" % (30 + i, 1000 + i, 40 - i * 0.1))
        # Starts with fuel readings before its first R: they count with the
        # first trip's R; an L of 0 takes its last positive L.
        write_trip(self.path("rec", "a.clb"), "140524", 9 * 3600, first_can="L0",
                   can=lambda i: "RX,T%d,L%.1f" % (1020 + i, 50.0 if i else 0))
        write_trip(self.path("rec", "c.clb"), "140524", 8 * 3600, fixes=5)  # too few fixes
        write_trip(self.path("rec", "d.clb"), "140524", 10 * 3600, can=lambda i: "R700,L60")
        code, out, err = run(self.path("rec"))
        self.assertEqual((code, err), (0, ""))
        trips = json.loads(out)
        self.assertEqual([list(t) for t in trips], [FIELDS, FIELDS, FIELDS])
        first, second, third = trips
        self.assertEqual(first["strRecordFile"], self.path("rec", "b.clb"))
        self.assertEqual(second["strRecordFile"], self.path("rec", "a.clb"))
        self.assertEqual(first["strFolder"], self.path("rec"))
        self.assertEqual(first["nProbeFixes"], 10)
        self.assertLess(first["nSortKey"], second["nSortKey"])
        self.assertEqual((first["strDepartureDate"], first["strDepartureTime"]), ("14-05-2024", "09:00:00"))
        self.assertEqual(first["strArrivalTime"], "09:00:11")
        self.assertEqual((first["dOdometerDeparture"], first["dOdometerArrival"], first["dDistanceOdometer"]),
                         (1000, 1011, 11))
        self.assertEqual((first["dFuelDeparture"], first["dFuelArrival"]), (40, 38.9))
        self.assertEqual(first["dMaxSpeed"], 41)
        self.assertEqual((second["dFuelDeparture"], second["dFuelArrival"]), (38.9, 50))
        self.assertEqual([t["bRefuelled"] for t in trips], [False, True, False])
        self.assertEqual(second["dRefuelledAmount"], 10)
        self.assertEqual(third["dFuelDeparture"], 60)
        self.assertEqual(first["strDeparturePlace"], "")
        self.assertAlmostEqual(first["dDistanceGps"], 11 * 0.001 / 60 * 111.2263, places=4)

    def test_utc_keeps_the_receivers_times(self):
        write_trip(self.path("rec", "a.clb"), "311212", 23 * 3600 + 59 * 60 + 50, fixes=10)
        code, out, _ = run("--utc", self.path("rec"))
        self.assertEqual(code, 0)
        trip = json.loads(out)[0]
        self.assertEqual((trip["strDepartureDate"], trip["strDepartureTime"]), ("31-12-2012", "23:59:50"))
        self.assertEqual((trip["strArrivalDate"], trip["strArrivalTime"]), ("31-12-2012", "23:59:59"))
        _, out, _ = run(self.path("rec"))
        trip = json.loads(out)[0]
        self.assertEqual((trip["strDepartureDate"], trip["strDepartureTime"]), ("01-01-2013", "00:59:50"))

    def test_subfolders_when_the_folder_has_no_record_files(self):
        write_trip(self.path("rec", "Sub", "x.clb"), "140524", 3600)
        write_trip(self.path("rec", ".hidden", "y.clb"), "140524", 3600)
        write_trip(self.path("rec", "Sub", "deeper", "z.clb"), "140524", 3600)
        os.symlink(self.path("rec", "Sub"), self.path("rec", "link"))
        code, out, err = run("rec", cwd=self.dir)  # a relative folder is made absolute
        self.assertEqual((code, err), (0, ""))
        trips = json.loads(out)
        self.assertEqual([t["strRecordFile"] for t in trips], [self.path("rec", "Sub", "x.clb")])
        self.assertEqual(trips[0]["strFolder"], self.path("rec"))

    def test_csv_has_a_header_and_quoted_texts(self):
        write_trip(self.path("rec", 'a, "b".clb'), "140524", 3600, can=lambda i: "R1,L20")
        code, out, _ = run("--format", "csv", self.path("rec"))
        self.assertEqual(code, 0)
        rows = list(csv.reader(io.StringIO(out)))
        self.assertEqual(rows[0], FIELDS)
        self.assertEqual(len(rows), 2)
        row = dict(zip(FIELDS, rows[1]))
        self.assertEqual(row["strRecordFile"], self.path("rec", 'a, "b".clb'))
        self.assertEqual((row["dFuelArrival"], row["bHasFix"], row["nProbeFixes"]), ("20", "true", "10"))

    def test_a_reading_beyond_any_double_is_no_number_in_json_or_csv(self):
        write_trip(self.path("rec", "a.clb"), "140524", 3600, can=lambda i: "R1,L1e999,T1e999")
        code, out, err = run("--format", "csv", self.path("rec"))
        self.assertEqual(code, 0, err)
        row = dict(zip(FIELDS, list(csv.reader(io.StringIO(out)))[1]))
        self.assertEqual((row["dFuelArrival"], row["dOdometerArrival"]), ("", ""))
        self.assertNotIn("inf", out)
        code, out, err = run(self.path("rec"))
        self.assertEqual(code, 0, err)
        self.assertIsNone(json.loads(out)[0]["dFuelArrival"])

    def test_no_trips_gives_the_messages_and_an_empty_list(self):
        os.mkdir(self.path("empty"))
        code, out, err = run(self.path("empty"))
        self.assertEqual((code, json.loads(out)), (0, []))
        self.assertEqual(err.splitlines(), [NO_RECORDS, NO_GPS])
        write_trip(self.path("few", "a.clb"), "140524", 3600, fixes=5)
        code, out, err = run(self.path("few"))
        self.assertEqual((code, json.loads(out), err.splitlines()), (0, [], [NO_GPS]))

    def test_a_bad_fix_is_skipped_with_a_warning_naming_file_and_line(self):
        write_trip(self.path("rec", "a.clb"), "140524", 3600)
        write_trip(self.path("rec", "b.clb"), "140524", 7200, last_date="000524")
        code, out, err = run("--utc", self.path("rec"))
        self.assertEqual(code, 0, err)
        self.assertEqual(err.splitlines(), [self.path("rec", "b.clb") + ':13: poloha GPS přeskočena: datum "000524" '
                                            'a čas "020011.00" nejsou platné datum a čas.'])
        trips = json.loads(out)
        self.assertEqual([t["strArrivalTime"] for t in trips], ["01:00:11", "02:00:10"])

    def test_modern_receivers_south_and_west(self):
        write_trip(self.path("rec", "a.clb"), "140524", 3600, talker="GN", hemispheres="S,W")
        code, out, err = run(self.path("rec"))
        self.assertEqual((code, err), (0, ""))
        (trip,) = json.loads(out)
        self.assertEqual(trip["nProbeFixes"], 10)
        self.assertAlmostEqual(trip["dDepartureLat"], -(49 + 11.1 / 60), places=6)
        self.assertAlmostEqual(trip["dDepartureLon"], -(16 + 36.5 / 60), places=6)
        self.assertGreater(trip["dDistanceGps"], 0.01)

    def test_a_folder_that_cannot_be_entered(self):
        code, out, err = run(self.path("missing"))
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err.splitlines(), ["jizdomat: cannot enter the folder " + self.path("missing")])

    def test_a_folder_named_in_bytes_that_are_not_utf8(self):
        # A memory card written by another system: the folder's name is Latin-1, or
        # bytes that only look like UTF-8 (an overlong "/", a surrogate, a sequence
        # cut short), beside real UTF-8 that must stay as it is.
        for name in (b"karta-\xe9\xff", b"over\xc0\xaflong", b"sur\xed\xa0\x80rogate", b"cut-\xc5",
                     b"\xc5\xbe-\xc5\xc5\xbe-\xf4\x90\x80\x80"):
            folder = os.path.join(os.fsencode(self.dir), name)
            write_trip(os.fsdecode(os.path.join(folder, b"a.clb")), "140524", 7 * 3600)
            for argument, cwd in ((folder, None), (name + b"/.", self.dir)):
                with self.subTest(argument=argument):
                    p = subprocess.run([JIZDOMAT, "trips", argument], capture_output=True, cwd=cwd, timeout=60)
                    self.assertEqual((p.returncode, p.stderr), (0, b""))
                    self.assertEqual(len(json.loads(p.stdout)), 1)

    def test_usage(self):
        self.assertEqual(run()[0], 2)
        self.assertEqual(run("a", "b")[0], 2)
        self.assertEqual(run("--format", "xml", self.dir)[0], 2)
        self.assertEqual(run("--bogus", self.dir)[0], 2)
        code, out, _ = run("--help")
        self.assertEqual(code, 0)
        self.assertIn("--format", out)


if __name__ == "__main__":
    main(globals(), "JIZDOMAT")

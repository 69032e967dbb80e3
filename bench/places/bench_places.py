#!/usr/bin/python3
"""Benchmark: the requests a month of driving costs with the place cache, beside
the same month loaded with --no-cache (two requests a trip, the old behaviour).

A month is 60 generated trips (two a day) among 8 places in Brno; the car
parks anywhere up to 15 m from a place's centre, and the next trip leaves from
where it parked. Month 1 is loaded into a new trip book, then month 2 (new
parking spots, the same places) into the same book, with one cache for both
months; the baseline loads each month again with --no-cache into a book of its
own. The stand-in Nominatim (tests/support/fake_nominatim.py, 127.0.0.1) counts
the requests. The time each month would take at the public server's one
request a second is the request count in seconds.
Target: month 1 at most 10 requests, month 2 none.

Usage: bench_places.py PATH/TO/jizdomat PATH/TO/fake_nominatim.py [--seed S]
"""
import argparse
import functools
import math
import os
import random
import subprocess
import sys
import tempfile

# Home, office, two customers, a shop, a filling station, a garage, the parents' (Brno).
PLACES = [(49.19510, 16.60680), (49.21034, 16.59325), (49.17677, 16.63904), (49.22790, 16.57820),
          (49.19020, 16.61210), (49.16240, 16.56030), (49.23560, 16.64110), (49.20240, 16.68050)]
TRIPS_PER_MONTH = 60
JITTER_METRES = 15.0
METRES_PER_DEGREE = 6372795.0 * math.pi / 180


def nmea(body):
    checksum = functools.reduce(lambda a, c: a ^ ord(c), body, 0)
    return "$%s*%02X" % (body, checksum)


def ddmm(degrees, width):
    whole = int(degrees)
    return "%0*d%07.4f" % (width, whole, (degrees - whole) * 60)


def parking_spot(rng, place):
    """A spot within JITTER_METRES of the place's centre."""
    distance = JITTER_METRES * math.sqrt(rng.random())
    bearing = rng.uniform(0, 2 * math.pi)
    lat = place[0] + distance * math.cos(bearing) / METRES_PER_DEGREE
    lon = place[1] + distance * math.sin(bearing) / METRES_PER_DEGREE / math.cos(math.radians(place[0]))
    return lat, lon


def write_trip(path, day, start_seconds, start, end, odometer):
    """A drive in a straight line at about 40 km/h, a fix and a CAN sentence a second."""
    metres = math.hypot((end[0] - start[0]) * METRES_PER_DEGREE,
                        (end[1] - start[1]) * METRES_PER_DEGREE * math.cos(math.radians(start[0])))
    fixes = max(12, int(metres / 11))
    lines = []
    for i in range(fixes):
        share = i / (fixes - 1)
        lat = start[0] + share * (end[0] - start[0])
        lon = start[1] + share * (end[1] - start[1])
        t = start_seconds + i
        hhmmss = "%02d%02d%02d" % (t // 3600, t // 60 % 60, t % 60)
        lines.append("I/CanLogger( 812): " + nmea("GPRMC,%s,A,%s,N,%s,E,21.6,90.0,%s,,,A" % (
            hhmmss, ddmm(lat, 2), ddmm(lon, 3), day)))
        lines.append("I/CanLogger( 812): $PCAN,C,GET,R1800,S40.0,T%.1f,L%.1f,*" % (
            odometer + share * metres / 1000, 40.0 - share))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return odometer + metres / 1000


def write_month(rng, folder, month, spot, odometer):
    """60 trips of one month, each from where the last one parked to another place."""
    os.makedirs(folder)
    place = 0
    for trip in range(TRIPS_PER_MONTH):
        day = "%02d%02d24" % (trip // 2 + 1, month)
        following = rng.choice([p for p in range(len(PLACES)) if p != place])
        arrival = parking_spot(rng, PLACES[following])
        odometer = write_trip(os.path.join(folder, "%02d_%02d.clb" % (trip // 2 + 1, trip)), day,
                              (7 + 9 * (trip % 2)) * 3600, spot, arrival, odometer)
        place, spot = following, arrival
    return spot, odometer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("jizdomat")
    parser.add_argument("fake_nominatim")
    parser.add_argument("--seed", type=int, default=11)
    options = parser.parse_args()
    rng = random.Random(options.seed)

    with tempfile.TemporaryDirectory(prefix="jm-bench-places-") as work:
        log = os.path.join(work, "requests.log")
        server = subprocess.Popen([sys.executable, options.fake_nominatim, "--log", log, "--lifetime", "600"],
                                  stdout=subprocess.PIPE, text=True)
        try:
            url = "http://127.0.0.1:%s/" % server.stdout.readline().strip()
            env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                       XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_DATA_HOME=os.path.join(work, "data"))

            def requests():
                if not os.path.exists(log):
                    return 0
                with open(log, encoding="utf-8") as f:
                    return len(f.read().splitlines())

            def load(folder, book, *extra):
                before = requests()
                subprocess.run([options.jizdomat, "load", folder, "--workbook", os.path.join(work, book),
                                "--nominatim-url", url, *extra], check=True, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
                return requests() - before

            spot, odometer = parking_spot(rng, PLACES[0]), 12000.0
            print("bench_places: %d trips a month among %d places, parking up to %.0f m from each centre"
                  % (TRIPS_PER_MONTH, len(PLACES), JITTER_METRES))
            print("%-8s %16s %22s %10s %18s" % ("", "with the cache", "baseline (--no-cache)", "ratio",
                                               "at 1 request/s"))
            results = []
            for month in (1, 2):
                folder = os.path.join(work, "month%d" % month)
                spot, odometer = write_month(rng, folder, month + 5, spot, odometer)
                cached = load(folder, "book.xls")
                baseline = load(folder, "baseline.xls", "--no-cache")
                results.append(cached)
                print("month %d  %16d %22d %10s %9d s vs %3d s" % (
                    month, cached, baseline, "%.3f" % (cached / baseline), cached, baseline))
        finally:
            server.kill()
            server.wait()
            server.stdout.close()
    met = results[0] <= 10 and results[1] == 0
    print("target (month 1 <= 10 requests, month 2 none): %s" % ("met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())

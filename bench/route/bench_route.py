#!/usr/bin/python3
"""Benchmark: `jizdomat route` against GPSBabel writing KML from the same fixes.

Makes one large record file with generate_records and, beside it, the same
status-A $GPRMC sentences alone (SAME.nmea). Then, after one warm-up run of
each, times `jizdomat route BIG.clb --output ours.kml` and
`gpsbabel -i nmea -f SAME.nmea -o kml -F theirs.kml`, interleaved (the order
swaps every round), and reports the medians and their ratio. Target: jizdomat
takes at most a tenth of GPSBabel's time. GPSBabel needs a few minutes
per run on the default ~200 MB file.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def count_points(kml_path):
    with open(kml_path, "rb") as f:
        text = f.read()
    body = text.split(b"<coordinates>\r\n", 1)[1].split(b"</coordinates>", 1)[0]
    return body.count(b"\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--jizdomat", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--seconds", type=int, default=1100000, help="length of the drive (1100000: ~200 MB)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work", help="folder for the files (default: a new temporary folder, removed after)")
    options = parser.parse_args()
    if not shutil.which("gpsbabel"):
        sys.exit("gpsbabel is not installed (apt-get install gpsbabel)")

    work = options.work or tempfile.mkdtemp(prefix="bench-route-")
    try:
        record = os.path.join(work, "BIG.clb")
        nmea = os.path.join(work, "SAME.nmea")
        subprocess.run([options.generator, record, "--seconds", str(options.seconds), "--seed", "5",
                        "--nmea-only", nmea], check=True, stdout=subprocess.DEVNULL)
        ours_kml = os.path.join(work, "ours.kml")
        theirs_kml = os.path.join(work, "theirs.kml")
        ours = [options.jizdomat, "route", record, "--output", ours_kml]
        theirs = ["gpsbabel", "-i", "nmea", "-f", nmea, "-o", "kml", "-F", theirs_kml]

        timed(ours)
        timed(theirs)
        times = {"ours": [], "theirs": []}
        for round_ in range(options.rounds):
            order = [("ours", ours), ("theirs", theirs)]
            if round_ % 2:
                order.reverse()
            for name, command in order:
                times[name].append(timed(command))

        with open(nmea, "rb") as f:
            fixes = sum(1 for _ in f)
        size_mb = os.path.getsize(record) / 1e6
        ours_s = statistics.median(times["ours"])
        theirs_s = statistics.median(times["theirs"])
        print(f"record file {size_mb:.0f} MB, {fixes} status-A fixes; KML points written: {count_points(ours_kml)}")
        print(f"jizdomat route    median {ours_s:.3f} s  ({size_mb / ours_s:.0f} MB/s)  runs "
              + " ".join(f"{t:.3f}" for t in times["ours"]))
        print(f"gpsbabel nmea>kml median {theirs_s:.3f} s  runs " + " ".join(f"{t:.3f}" for t in times["theirs"]))
        ratio = ours_s / theirs_s
        print(f"ratio jizdomat/gpsbabel = {ratio:.4f} (1/{1 / ratio:.0f}); target <= 0.1: "
              + ("met" if ratio <= 0.1 else "NOT met"))
    finally:
        if not options.work:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()

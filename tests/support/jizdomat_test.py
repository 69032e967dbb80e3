"""What the end-to-end tests of jizdomat share: temporary folders, an
environment of their own, record files as the logger writes them, and the
stand-in Nominatim of fake_nominatim.py.

A test script puts this folder on its path and, as its main, calls
main(globals(), "JIZDOMAT", ...) to take the paths it is given.
"""
import functools
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_NOMINATIM = os.path.join(HERE, "fake_nominatim.py")


def main(module_globals, *paths, texts=(), verbosity=2):
    """Sets each named global to the next command-line argument (the paths made
    absolute, then the texts as they are), then runs the tests."""
    for name in paths:
        module_globals[name] = os.path.abspath(sys.argv.pop(1))
    for name in texts:
        module_globals[name] = sys.argv.pop(1)
    unittest.main(verbosity=verbosity)


def temp_folder(test, prefix="jm-test-"):
    """A fresh folder, removed when the test ends."""
    folder = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    return folder


def private_environment(folder, **extra):
    """The environment with a home, a profile, a place cache, named places and a
    TMPDIR of the test's own, so that the user's stored settings do not count and
    leftovers can be seen."""
    env = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"),
               XDG_CACHE_HOME=os.path.join(folder, "cache"), XDG_DATA_HOME=os.path.join(folder, "data"),
               TMPDIR=os.path.join(folder, "tmp"))
    os.makedirs(env["TMPDIR"], exist_ok=True)
    env.update(extra)
    return env


def write_profile(env, values):
    """Writes the profile of a private_environment: `values` a dict of keys and
    their texts, or the lines of the file after its section header."""
    config = os.path.join(env["XDG_CONFIG_HOME"], "KORDEX")
    os.makedirs(config, exist_ok=True)
    text = values if isinstance(values, str) else "".join("%s=%s\n" % item for item in values.items())
    with open(os.path.join(config, "JizdomatMini.conf"), "w", encoding="utf-8") as f:
        f.write("[JizdomatMini]\n" + text)


def nmea(body):
    """The sentence with its "$" and checksum."""
    checksum = functools.reduce(lambda a, c: a ^ ord(c), body, 0)
    return "$%s*%02X" % (body, checksum)


def write_record_file(path, date, start, fixes=12, can=None, first_can=None, last_date=None,
                      newline="\n", talker="GP", hemispheres="N,E", lon="01636.5000"):
    """A record file of one drive: a fix each second from `start` seconds after
    midnight UTC of `date` (ddmmyy), moving north at 20 knots along `lon`
    (dddmm.mmmm). `can(i)` gives the CAN values after fix i, `first_can` those
    before the first fix, `last_date` the last fix's date; `talker` and
    `hemispheres` ("N,E", "S,W", ...) are the RMC sentence's."""
    lines = ["--------- beginning of main"]
    if first_can:
        lines.append("I/CanLogger( 812): $PCAN,C,GET,%s,*" % first_can)
    for i in range(fixes):
        t = start + i
        stamp = last_date if (last_date and i == fixes - 1) else date
        north, east = hemispheres.split(",")
        rmc = nmea("%sRMC,%02d%02d%02d.00,A,4911.%04d,%s,%s,%s,20.0,90.0,%s,,,A"
                   % (talker, t // 3600, t // 60 % 60, t % 60, 1000 + 10 * i, north, lon, east, stamp))
        lines.append("I/CanLogger( 812): 05-14 07:40:00.236 %s" % rmc)
        if can:
            lines.append("I/CanLogger( 812): $PCAN,C,GET,%s,*" % can(i))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(newline.join(lines) + newline)


class FakeNominatim:
    """The stand-in Nominatim on 127.0.0.1, stopped when the test ends; every
    request target it is sent goes to its log. A slow one (a delay in seconds
    before each answer) also tells each request as it takes it, so that a test
    can wait for a run to reach it (wait_for_requests)."""

    def __init__(self, test, folder, lifetime=60, delay=0.0, log_name="requests.log"):
        self.log = os.path.join(folder, log_name)
        command = [sys.executable, FAKE_NOMINATIM, "--log", self.log, "--lifetime", str(lifetime)]
        if delay:
            command += ["--delay", str(delay), "--tell"]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        test.addCleanup(self.stop)
        self.port = int(self.process.stdout.readline())
        self.base_url = "http://127.0.0.1:%d/" % self.port
        self.told = 0

    def requests(self):
        try:
            with open(self.log, encoding="utf-8") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for_requests(self, count):
        """Returns once a slow server has taken `count` requests since it started;
        fails when it ends (its lifetime over) before that."""
        while self.told < count:
            if not self.process.stdout.readline():
                raise AssertionError("the stand-in Nominatim ended after %d requests" % self.told)
            self.told += 1

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()

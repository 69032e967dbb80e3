#!/usr/bin/python3
"""Benchmark: 100 reverse-geocoding lookups of one run over the client's shared
connection, beside the same 100 lookups with a new connection each time.

Serves Nominatim-like answers from two loopback servers (127.0.0.1, keep-alive,
one per way of looking up, each counting the TCP connections it accepts), runs
bench_geocoding_lookups against them (the two ways interleaved in rounds) and
reports the median time per lookup, the connections opened and the ratio.
Target: one connection for the whole run, reused by every lookup.

Usage: bench_geocoding.py PATH/TO/bench_geocoding_lookups
"""
import http.server
import subprocess
import sys
import threading
import urllib.parse

ANSWER = ('<?xml version="1.0" encoding="UTF-8"?>'
          '<reversegeocode><result place_id="1" osm_type="way" osm_id="2">Náměstí Svobody {lat}, Brno, Česko'
          '</result><addressparts><road>Náměstí Svobody</road><city>Brno</city><country>Česko</country>'
          '<country_code>cz</country_code></addressparts></reversegeocode>')


def start_server():
    counts = {"connections": 0, "requests": 0}

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        disable_nagle_algorithm = True

        def setup(self):
            super().setup()
            counts["connections"] += 1

        def do_GET(self):
            counts["requests"] += 1
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            body = ANSWER.format(lat=query.get("lat", ["?"])[0]).encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/xml; charset=UTF-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, counts


def main():
    lookups = sys.argv[1]
    shared_server, shared = start_server()
    fresh_server, fresh = start_server()
    url = "http://127.0.0.1:%d/"
    try:
        run = subprocess.run([lookups, url % shared_server.server_address[1], url % fresh_server.server_address[1]],
                             check=True, capture_output=True, text=True, timeout=300)
    finally:
        shared_server.shutdown()
        fresh_server.shutdown()
    times = {name: (float(median), float(tenth))
             for name, median, tenth in (line.split() for line in run.stdout.splitlines())}
    print("100 lookups each way, interleaved in rounds of 2, loopback servers")
    for label, name, counts in (("one run, shared session:    ", "shared", shared),
                                ("new connection every lookup:", "fresh", fresh)):
        print("  %s median %.3f ms per lookup (10th percentile %.3f), %d requests, %d TCP connection(s)"
              % (label, times[name][0], times[name][1], counts["requests"], counts["connections"]))
    print("  ratio (shared / new connection): median %.2f, 10th percentile %.2f"
          % (times["shared"][0] / times["fresh"][0], times["shared"][1] / times["fresh"][1]))
    return 0 if shared["connections"] == 1 else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""A stand-in Nominatim server on 127.0.0.1 for the end-to-end tests.

Prints the port it listens on, then answers every reverse query with an XML
answer whose one-line address names the queried position, so a test can tell
which lookup gave which text. Every request line is appended to the log file
given with --log. It stops by itself after --lifetime seconds; --delay holds
each answer back that many seconds (a slow server, for stopping a run mid-lookup);
--trickle sends an answer that never ends, a byte at a time, so that a lookup
stays in flight, never stalled, until its client gives it up. With --tell it
also prints each request line as it takes it, so that a test can wait for a
request to arrive.
"""
import argparse
import http.server
import sys
import threading
import time
import urllib.parse


def answer(query):
    lat = query.get("lat", ["?"])[0]
    lon = query.get("lon", ["?"])[0]
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<reversegeocode timestamp="Tue, 15 Dec 26 06:00:00 +0000" querystring="">'
        f'<result place_id="1" osm_type="way" osm_id="2" ref="Náměstí" lat="{lat}" lon="{lon}">'
        f'Náměstí Svobody {lat} {lon}, Brno, Česko</result>'
        "<addressparts><road>Náměstí Svobody</road><city>Brno</city>"
        "<country>Česko</country><country_code>cz</country_code></addressparts>"
        "</reversegeocode>"
    ).encode("utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--lifetime", type=float, default=120.0)
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--trickle", action="store_true")
    parser.add_argument("--tell", action="store_true")
    options = parser.parse_args()
    telling = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            with open(options.log, "a", encoding="utf-8") as log:
                log.write(self.path + "\n")
            if options.tell:
                with telling:
                    print(self.path, flush=True)
            url = urllib.parse.urlsplit(self.path)
            if "reverse" not in url.path:
                self.send_error(404)
                return
            time.sleep(options.delay)
            if options.trickle:
                self.trickle()
                return
            body = answer(urllib.parse.parse_qs(url.query))
            self.send_response(200)
            self.send_header("Content-Type", "text/xml; charset=UTF-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def trickle(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/xml; charset=UTF-8")
            # No length: the answer ends when the connection does, which it never
            # does by itself (a length beyond the client's limit would end it at once).
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b" ")
                    self.wfile.flush()
                    time.sleep(0.2)
            except OSError:  # the client went away
                self.close_connection = True

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Timer(options.lifetime, server.shutdown).start()
    print(server.server_address[1], flush=True)
    if not options.tell:
        sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()

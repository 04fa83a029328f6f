#!/usr/bin/env python3
"""A small HTTPS server for the end-to-end tests.

Serves the files under --root on one loopback address and port with the
test certificate it is given, and appends the path (with the query) of every
request it answers to --log, one a line, so that a test can see what a page
asked for. A request for /report (any query) is logged and answered with
204: pages use it to tell the test what they saw.
"""
import argparse
import functools
import http.server
import ssl
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    log_path = None

    def record(self):
        with open(self.log_path, "a", encoding="utf-8") as log:
            log.write(self.path + "\n")

    def do_GET(self):
        self.record()
        if self.path.startswith("/report"):
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()

    def end_headers(self):
        # A stale copy must never answer for a page a test changed.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--log", required=True)
    options = parser.parse_args()

    Handler.log_path = options.log
    handler = functools.partial(Handler, directory=options.root)
    server = http.server.ThreadingHTTPServer((options.host, options.port), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    # The handshake happens in the request's thread, not in accept(): a
    # client that connects and waits must not hold up the others.
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print("serving", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

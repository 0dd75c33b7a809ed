#!/usr/bin/env python3
"""A loopback note service for the note window's test.

Usage: note_server.py CHECKTEXT. Prints its port, then answers each POST by
its path: /ok 200 with an empty body, /text 200 with the text "Wrong hash",
/missing 404 with an empty body. For each request it checks the form with
urllib.parse and the digest with hashlib.md5 and prints one verdict line:
"fields <names in order> hash <ok|bad> email <value>". It stops after
/quit or 20 seconds without a request.
"""
import hashlib
import sys
import unicodedata
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer

CHECK = sys.argv[1]


def eight_bit(text):
    # Characters above 191 are reduced to their base letter, then each
    # character's low byte is taken.
    out = bytearray()
    for ch in text:
        if ord(ch) > 191:
            ch = unicodedata.normalize("NFD", ch)[0]
        out.append(ord(ch) & 0xFF)
    return bytes(out)


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("ascii")
        pairs = urllib.parse.parse_qsl(body, keep_blank_values=True, strict_parsing=True,
                                       encoding="utf-8", errors="strict")
        fields = dict(pairs)
        expected = hashlib.md5(eight_bit(CHECK + fields.get("subject", "") + fields.get("email", ""))).hexdigest()
        verdict = "fields %s hash %s email %s" % (
            ",".join(name for name, _ in pairs),
            "ok" if fields.get("hash") == expected.upper() else "bad",
            fields.get("email", ""))
        print(verdict, flush=True)
        answers = {"/ok": (200, b""), "/text": (200, b"Wrong hash"), "/missing": (404, b"")}
        status, answer = answers.get(self.path, (404, b""))
        if self.path == "/quit":
            self.server.done = True
        self.send_response(status)
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)


server = HTTPServer(("127.0.0.1", 0), Handler)
server.timeout = 20
server.done = False
print(server.server_address[1], flush=True)
while not server.done:
    server.handle_request()
    if server.done:
        break

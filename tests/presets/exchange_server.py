"""A loopback preset-exchange server for the exchange tests.

Usage: exchange_server.py <port file> <log file>
Listens on 127.0.0.1 at a port the system picks and writes the port to the
port file. The first segment of the request path is the mode: "receive" is
answered by it, "send" with "OK" (or "Busy" in mode "busy"); "stalled" says
nothing, "trickle" sends its body a byte at a time, "bomb" sends a reply
that unpacks far beyond the bound. Each request
is logged as one line: the command, the id, and for "send" the inflated XML
it carried. Runs for at most a minute.
"""
import http.server
import sys
import time
import urllib.parse
import zlib

port_file, log_file = sys.argv[1], sys.argv[2]

OFFER = (b'<?xml version="1.0" encoding="utf-8"?>\n<exchange>'
         b'<preset name="Old" ExchangeIndex="3" value="old"/>'
         b'<preset name="Fresh" ExchangeIndex="4" value="fresh"/>'
         b'<preset name="Mine" ExchangeIndex="4" value="server"/>'
         b'<Directory Name="Shared"><preset name="Inside" ExchangeIndex="4" value="in"/></Directory>'
         b'</exchange>')

# A few kilobytes that unpack to 12 MB, made before the server answers, so a
# loaded machine's compression does not count against the client's time.
BOMB = zlib.compress(b'<exchange info="' + b"a" * (12 << 20) + b'"/>', 9)


def receive_reply(mode):
    if mode == "plain":
        return OFFER
    if mode == "empty":
        return b'<?xml version="1.0"?>\n<exchange/>'
    if mode == "nameless":
        return zlib.compress(b'<exchange><preset name="Good" ExchangeIndex="9"/><Directory Name="D"><preset ExchangeIndex="9"/></Directory></exchange>')
    if mode == "bomb":
        return BOMB
    if mode == "oversized":
        return b"<exchange>" + b"<preset name='x' ExchangeIndex='1'/>" * 300000 + b"</exchange>"
    return zlib.compress(OFFER)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_POST(self):
        mode = self.path.strip("/").split("/")[0]
        length = int(self.headers.get("Content-Length", "0"))
        fields = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8"))
        command = fields.get("cmd", [""])[0]
        with open(log_file, "a") as log:
            line = command + " " + fields.get("id", [""])[0]
            if command == "send":
                line += " " + zlib.decompress(bytes.fromhex(fields["data"][0])).decode("utf-8").replace("\n", " ")
            log.write(line + "\n")
        if command == "receive" and mode == "stalled":
            time.sleep(5)
            return
        if command == "receive" and mode == "trickle":
            # A byte every tenth of a second: never silent long enough for a
            # receive time-out, for eight seconds.
            self.send_response(200)
            self.send_header("Content-Length", "80")
            self.end_headers()
            for _ in range(80):
                self.wfile.write(b" ")
                self.wfile.flush()
                time.sleep(0.1)
            return
        body = receive_reply(mode) if command == "receive" else (b"Busy\n" if mode == "busy" else b"OK\n")
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_address[1]))
import os
os.rename(port_file + ".tmp", port_file)
server.timeout = 0.2
deadline = time.time() + 60
while time.time() < deadline:
    server.handle_request()

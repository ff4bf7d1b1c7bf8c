#!/usr/bin/python3
"""An HTTP server for the tests: serves the files of a folder on 127.0.0.1, plus a few paths
that misbehave on purpose:

  /status/<code>          answers <code> with its standard reason and a short text body
  /redirect?to=<url>      302 to <url> (any scheme, file:// included)
  /loop                   302 to itself, for ever
  /hang                   reads the request and never answers
  /endless                200 and an endless body without a length
  /basic/<user>/<password>/<name>
                          the file <name>, only with Basic authorization of <user> and
                          <password> (percent-decoded); else 401 asking for Basic credentials
  /basic/<user>/<password>/<name>?refuse=<code>
                          the same, but a request without that authorization gets <code>
                          (403, 404) without asking for credentials, as private pages do
  /quoting-401            401 whose reason phrase quotes back what the request carried: the
                          login of its Basic authorization decoded, the header itself, its
                          Base64 without padding and the request's query
  /quoting-query-401      401 whose reason phrase quotes what the request carried as a web
                          framework's page shows it: the path as requested, the login of its
                          Basic authorization decoded and as Base64, each query value
                          form-decoded and percent-encoded again (%20, upper and lower case),
                          and the query as written HTML-escaped with decimal, hexadecimal and
                          named references
  /encoded/<coding>/<name>
                          the file <name> compressed with <coding> (gzip or deflate), with
                          that Content-Encoding, whatever the request accepts
  /delay/<ms>/<path>      waits <ms> milliseconds, then answers as for /<path>
  /trickle/<bytes>/<ms>/<name>
                          the file <name> with its length, sent <bytes> at a time, one
                          piece every <ms> milliseconds (a slow link)
  /stall/<bytes>/<name>   the file <name> with its length, of which only the first <bytes>
                          are sent; then nothing more

Each request path is appended to requests.log in the folder. With --tls-cert and --tls-key
it speaks TLS. It listens on a free port that it writes to --port-file (see port_file.py).
"""

import argparse
import base64
import gzip
import http.server
import os
import re
import ssl
import threading
import time
import urllib.parse
import zlib

from port_file import write_port_file


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        with open(os.path.join(self.server.folder, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        self.answer()

    def answer(self):
        parsed = urllib.parse.urlparse(self.path)
        if parsed.path.startswith("/status/"):
            code = int(parsed.path.split("/")[2])
            body = b"status page"
            self.send_response(code)
            self.send_header("Content-Length", str(len(body)) if code != 304 else "0")
            self.end_headers()
            if code != 304:
                self.wfile.write(body)
        elif parsed.path == "/redirect":
            self.redirect(urllib.parse.parse_qs(parsed.query)["to"][0])
        elif parsed.path == "/loop":
            self.redirect("/loop")
        elif parsed.path.startswith("/basic/"):
            self.basic(parsed)
        elif parsed.path == "/quoting-401":
            self.quoting_401(parsed)
        elif parsed.path == "/quoting-query-401":
            self.quoting_query_401(parsed)
        elif parsed.path.startswith("/encoded/"):
            self.encoded(parsed)
        elif parsed.path.startswith("/delay/"):
            _, _, milliseconds, rest = parsed.path.split("/", 3)
            time.sleep(int(milliseconds) / 1000)
            self.path = "/" + rest
            self.answer()
        elif parsed.path.startswith("/trickle/"):
            _, _, piece, milliseconds, name = parsed.path.split("/", 4)
            self.trickle(name, int(piece), int(milliseconds) / 1000)
        elif parsed.path.startswith("/stall/"):
            _, _, sent, name = parsed.path.split("/", 3)
            self.trickle(name, int(sent), 3600, pieces=1)
        elif parsed.path == "/hang":
            time.sleep(3600)
        elif parsed.path == "/endless":
            self.send_response(200)
            self.send_header("Content-Type", "application/rss+xml")
            self.send_header("Connection", "close")
            self.end_headers()
            chunk = b"<rss>" + b" " * 65536
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                pass
        else:
            super().do_GET()

    def basic(self, parsed):
        _, _, user, password, name = parsed.path.split("/", 4)
        user, password = urllib.parse.unquote(user), urllib.parse.unquote(password)
        expected = "Basic " + base64.b64encode((user + ":" + password).encode()).decode()
        if self.headers.get("Authorization") == expected:
            self.path = "/" + name
            super().do_GET()
            return
        refuse = urllib.parse.parse_qs(parsed.query).get("refuse")
        body = b"login needed" if not refuse else b"no such page"
        self.send_response(int(refuse[0]) if refuse else 401)
        if not refuse:
            self.send_header("WWW-Authenticate", 'Basic realm="updates"')
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def quoting_401(self, parsed):
        header = self.headers.get("Authorization", "")
        credentials = header[len("Basic "):] if header.startswith("Basic ") else ""
        login = base64.b64decode(credentials).decode("latin-1") if credentials else ""
        reason = "Unauthorized for %s, got %s, %s, query '%s'" % (
            login, header, credentials.rstrip("="), parsed.query)
        body = b"login refused"
        self.send_response(401, reason)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def quoting_query_401(self, parsed):
        header = self.headers.get("Authorization", "")
        credentials = header[len("Basic "):] if header.startswith("Basic ") else ""
        login = base64.b64decode(credentials).decode("latin-1") if credentials else ""
        values = [value for _, value in urllib.parse.parse_qsl(parsed.query)]
        encoded = [urllib.parse.quote(value, safe="") for value in values]
        lower = [re.sub("%[0-9A-F]{2}", lambda escape: escape.group(0).lower(), value) for value in encoded]
        escaped = [html_escaped(parsed.query, style) for style in ("&#%d;", "&#x%X;", None)]
        reason = "Unauthorized: path %s, login %s, credentials %s, values %s, encoded %s, %s, escaped %s" % (
            self.path, login, credentials, " ".join(values), " ".join(encoded), " ".join(lower), " ".join(escaped))
        body = b"login refused"
        self.send_response(401, reason)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def encoded(self, parsed):
        _, _, coding, name = parsed.path.split("/", 3)
        with open(os.path.join(self.server.folder, name), "rb") as source:
            content = source.read()
        if coding == "gzip":
            body = gzip.compress(content)
        else:
            body = zlib.compress(content)
        self.send_response(200)
        self.send_header("Content-Type", "application/rss+xml")
        self.send_header("Content-Encoding", coding)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def trickle(self, name, piece, pause, pieces=None):
        with open(os.path.join(self.server.folder, name), "rb") as source:
            content = source.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        try:
            for at in range(0, len(content), piece):
                if pieces is not None and at >= piece * pieces:
                    break
                self.wfile.write(content[at:at + piece])
                self.wfile.flush()
                time.sleep(pause)
        except OSError:
            pass

    def redirect(self, target):
        self.send_response(302)
        self.send_header("Location", target)
        self.send_header("Content-Length", "0")
        self.end_headers()


NAMED_REFERENCES = {"&": "&amp;", "+": "&plus;", '"': "&quot;", "<": "&lt;", ">": "&gt;", "'": "&apos;",
                    "=": "&equals;", "%": "&percnt;", "_": "&lowbar;"}


def html_escaped(text, style):
    """Every character of text but letters and digits as a character reference: decimal or
    hexadecimal by style, or named (style None; characters without a name stay)."""
    def escape(character):
        if character.isalnum():
            return character
        if style is None:
            return NAMED_REFERENCES.get(character, character)
        return style % ord(character)
    return "".join(escape(character) for character in text)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = False  # see port_file.py


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    options = parser.parse_args()
    os.chdir(options.folder)
    server = Server(("127.0.0.1", 0), Handler)
    server.folder = options.folder
    if options.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(options.tls_cert, options.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    port = server.server_address[1]
    print("listening on %d" % port, flush=True)
    write_port_file(options.port_file, port)
    server.serve_forever()


if __name__ == "__main__":
    main()

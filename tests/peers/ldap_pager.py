#!/usr/bin/python3
"""A directory server that pages for ever, for the directory import tests.

It speaks just enough LDAP v3 over TLS (ldaps) on 127.0.0.1: a simple bind is accepted, the
rootDSE names the naming context "DC=corp,DC=example", and every subtree search is answered
with one user entry per page and a paged-results cookie that never ends the search: the same
cookie again and again ("--cookie repeat") or a new one on every page ("--cookie endless").
"--page-delay" waits that many seconds before each page. With "--cookie ends" the search ends
after "--last-page" pages (a directory read whole page by page). "--silent-bind" never answers
a bind (a server that took the TLS handshake and then stays silent). Each page served is
written to the file "--pages" (one line per page), so a test can tell how far a client went.
"""

import argparse
import socket
import ssl
import threading
import time

from port_file import write_port_file

PAGED_RESULTS = b"1.2.840.113556.1.4.319"
NAMING_CONTEXT = b"DC=corp,DC=example"


def encode_length(length):
    if length < 0x80:
        return bytes([length])
    body = length.to_bytes((length.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(body)]) + body


def tlv(tag, value):
    return bytes([tag]) + encode_length(len(value)) + value


def integer(tag, number):
    return tlv(tag, number.to_bytes(max(1, (number.bit_length() + 8) // 8), "big", signed=True))


def octets(value):
    return tlv(0x04, value)


def sequence(*parts):
    return tlv(0x30, b"".join(parts))


def result(tag, code=0):
    return tlv(tag, integer(0x0A, code) + octets(b"") + octets(b""))


def message(message_id, operation, controls=b""):
    return sequence(integer(0x02, message_id), operation, controls)


def read_tlv(data, position):
    """(tag, value, next position) of the element at `position`."""
    tag = data[position]
    length = data[position + 1]
    position += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[position:position + count], "big")
        position += count
    return tag, data[position:position + length], position + length


def read_message(connection):
    """The bytes of one whole LDAP message, or None when the client closed."""
    data = b""
    while True:
        if len(data) >= 2:
            length = data[1]
            header = 2
            if length & 0x80:
                header += length & 0x7F
                if len(data) >= header:
                    length = int.from_bytes(data[2:header], "big")
            if len(data) >= header and len(data) >= header + length:
                return data[:header + length]
        chunk = connection.recv(65536)
        if not chunk:
            return None
        data += chunk


def entry(number):
    dn = b"CN=User %d,OU=Sales,DC=corp,DC=example" % number
    attributes = b"".join(
        sequence(octets(name), tlv(0x31, octets(value)))
        for name, value in ((b"name", b"User %d" % number), (b"distinguishedName", dn),
                            (b"mail", b"user%d@corp.example" % number)))
    return tlv(0x64, octets(dn) + sequence(attributes))


def rootdse():
    attributes = sequence(octets(b"defaultNamingContext"), tlv(0x31, octets(NAMING_CONTEXT)))
    return tlv(0x64, octets(b"") + sequence(attributes))


def page_control(cookie):
    value = sequence(integer(0x02, 0), octets(cookie))
    return tlv(0xA0, sequence(octets(PAGED_RESULTS), octets(value)))


class Pager:
    def __init__(self, arguments):
        self.arguments = arguments
        self.pages = 0
        self.lock = threading.Lock()

    def next_page(self):
        with self.lock:
            self.pages += 1
            with open(self.arguments.pages, "a") as log:
                log.write("page %d\n" % self.pages)
            return self.pages

    def serve(self, raw):
        try:
            connection = self.context.wrap_socket(raw, server_side=True)
        except (ssl.SSLError, OSError):
            raw.close()
            return
        try:
            while True:
                data = read_message(connection)
                if data is None:
                    return
                _, body, _ = read_tlv(data, 0)
                _, number, position = read_tlv(body, 0)
                message_id = int.from_bytes(number, "big")
                tag, operation, _ = read_tlv(body, position)
                if tag == 0x60:  # bind
                    if not self.arguments.silent_bind:
                        connection.sendall(message(message_id, result(0x61)))
                elif tag == 0x63:  # search
                    _, base, after = read_tlv(operation, 0)
                    if base == b"":
                        connection.sendall(message(message_id, rootdse()) + message(message_id, result(0x65)))
                        continue
                    if self.arguments.page_delay > 0:
                        time.sleep(self.arguments.page_delay)
                    page = self.next_page()
                    if self.arguments.cookie == "repeat":
                        cookie = b"same"
                    elif self.arguments.cookie == "ends" and page >= self.arguments.last_page:
                        cookie = b""
                    else:
                        cookie = b"page-%d" % page
                    connection.sendall(message(message_id, entry(page)) +
                                       message(message_id, result(0x65), page_control(cookie)))
                elif tag == 0x42:  # unbind
                    return
                else:
                    connection.sendall(message(message_id, result(0x78, 2)))  # protocol error
        except (ssl.SSLError, OSError):
            pass
        finally:
            connection.close()

    def run(self):
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(self.arguments.tls_cert, self.arguments.tls_key)
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        write_port_file(self.arguments.port_file, listener.getsockname()[1])
        while True:
            raw, _ = listener.accept()
            threading.Thread(target=self.serve, args=(raw,), daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True, help="where the free port it listens on is written")
    parser.add_argument("--tls-cert", required=True)
    parser.add_argument("--tls-key", required=True)
    parser.add_argument("--cookie", choices=("repeat", "endless", "ends"), required=True)
    parser.add_argument("--last-page", type=int, default=0)
    parser.add_argument("--silent-bind", action="store_true")
    parser.add_argument("--page-delay", type=float, default=0.0)
    parser.add_argument("--pages", required=True)
    Pager(parser.parse_args()).run()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A tiny scripted DNS server for tests: answers UDP queries on 127.0.0.1 from a JSON table.

    dns_responder.py --table TABLE.json --port-file PORT_FILE

It binds a free port and writes it to PORT_FILE (see port_file.py). The table:

    {"mx":       {"example.test": [[10, "mx1.example.test"], [5, "mx0.example.test"]]},
     "a":        {"only-a.test": "192.0.2.1"},
     "srv":      {"_ldap._tcp.example.test": [[0, 100, 389, "dc1.example.test"]]},
     "nxdomain": ["missing.test"],
     "servfail": ["broken.test"]}

MX and SRV answers (priority, weight, port, target) are sent in table order. A host name inside
the queried domain is written with a compression pointer to the question, as real servers do. Any other name gets NOERROR without
answers. Runs until killed. Standard library only.
"""

import argparse
import json
import socket
import struct

from port_file import write_port_file

TYPE_A = 1
TYPE_MX = 15
TYPE_SRV = 33
RCODE_SERVFAIL = 2
RCODE_NXDOMAIN = 3


def read_question(packet):
    """Returns (name, qtype, end offset of the question) of the first question."""
    labels = []
    offset = 12
    while packet[offset] != 0:
        length = packet[offset]
        labels.append(packet[offset + 1:offset + 1 + length].decode("ascii"))
        offset += 1 + length
    offset += 1
    qtype, _qclass = struct.unpack("!HH", packet[offset:offset + 4])
    return ".".join(labels), qtype, offset + 4


def encode_labels(labels):
    return b"".join(bytes([len(label)]) + label.encode("ascii") for label in labels if label)


def encode_name(host, question_name):
    """The host as DNS labels; a suffix equal to the question name becomes a pointer to it."""
    host = host.rstrip(".")
    if host.lower() == question_name.lower():
        return struct.pack("!H", 0xC000 | 12)
    suffix = "." + question_name.lower()
    if host.lower().endswith(suffix):
        return encode_labels(host[: -len(suffix)].split(".")) + struct.pack("!H", 0xC000 | 12)
    return encode_labels(host.split(".")) + b"\x00"


def answer_record(rtype, rdata):
    # Name: pointer to the question; class IN; TTL 60.
    return struct.pack("!HHHIH", 0xC000 | 12, rtype, 1, 60, len(rdata)) + rdata


def build_reply(packet, table):
    query_id, flags = struct.unpack("!HH", packet[:4])
    name, qtype, end = read_question(packet)
    key = name.lower()
    rcode = 0
    answers = []
    if key in table.get("nxdomain", []):
        rcode = RCODE_NXDOMAIN
    elif key in table.get("servfail", []):
        rcode = RCODE_SERVFAIL
    elif qtype == TYPE_MX and key in table.get("mx", {}):
        for preference, host in table["mx"][key]:
            answers.append(answer_record(TYPE_MX, struct.pack("!H", preference) + encode_name(host, name)))
    elif qtype == TYPE_SRV and key in table.get("srv", {}):
        for priority, weight, port, host in table["srv"][key]:
            rdata = struct.pack("!HHH", priority, weight, port) + encode_name(host, name)
            answers.append(answer_record(TYPE_SRV, rdata))
    if key in table.get("a", {}):
        answers.append(answer_record(TYPE_A, socket.inet_aton(table["a"][key])))
    reply_flags = 0x8000 | (flags & 0x0100) | 0x0400 | 0x0080 | rcode  # QR, RD copied, AA, RA
    header = struct.pack("!HHHHHH", query_id, reply_flags, 1, len(answers), 0, 0)
    return header + packet[12:end] + b"".join(answers)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()
    with open(args.table, encoding="utf-8") as file:
        table = json.load(file)
    table["nxdomain"] = [name.lower() for name in table.get("nxdomain", [])]
    table["servfail"] = [name.lower() for name in table.get("servfail", [])]
    table["mx"] = {name.lower(): hosts for name, hosts in table.get("mx", {}).items()}
    table["a"] = {name.lower(): address for name, address in table.get("a", {}).items()}
    table["srv"] = {name.lower(): targets for name, targets in table.get("srv", {}).items()}

    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind(("127.0.0.1", 0))
    write_port_file(args.port_file, server.getsockname()[1])

    while True:
        packet, client = server.recvfrom(4096)
        try:
            server.sendto(build_reply(packet, table), client)
        except (IndexError, struct.error, UnicodeDecodeError):
            pass  # not a query we can read: stay silent, like a server dropping junk


if __name__ == "__main__":
    main()

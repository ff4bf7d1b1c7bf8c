#!/usr/bin/python3
"""An SMTP sink for the tests: accepts mail on 127.0.0.1 and records each one into a folder.

For mail number N it writes N.data (the content as the server took it, dot-unstuffed),
N.wire (the DATA bytes exactly as they came over the wire, up to and including the ending
".\\r\\n") and then N.envelope (lines "MAIL FROM:<a>", "RCPT TO:<b>" ..., "AUTH:<user>").
The envelope file is written last, so a reader that finds it finds the whole mail.

Options let a test make it answer every connection with a chosen greeting and close it, answer
every MAIL FROM with a chosen line (or drop the connection
there, or never answer it), answer every RCPT TO with a chosen line, refuse a recipient (any local part starting
with "refuse" for good with 550, "tempfail" for now with 452), answer the DATA command of the
first transactions (or of every one) with a chosen line, answer
the end of the data with a chosen reply (or never answer it, or first send "250-scanning" lines
a while apart, as a server that scans each mail; or refuse only the mails that hold a text, with
554 or a chosen reply such as a greylisting 451), drop the
connection in the middle of DATA, delay its replies, require authentication (PLAIN, LOGIN, CRAM-MD5, NTLM with NTLMv2 responses) and
speak TLS from the first byte, or never answer QUIT (it then says how long each client waited
before it closed). After any 421 reply it closes the connection, as RFC 5321 3.8 asks.
"""

import argparse
import asyncio
import base64
import hmac
import os
import socket
import ssl
import struct
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, syntax
from port_file import write_port_file


def md4(data: bytes) -> bytes:
    """RFC 1320; Python's hashlib has no MD4 when OpenSSL's legacy provider is off."""
    def rotl(x, n):
        return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF

    message = bytearray(data) + b"\x80"
    while len(message) % 64 != 56:
        message += b"\x00"
    message += struct.pack("<Q", (len(data) * 8) & 0xFFFFFFFFFFFFFFFF)
    a, b, c, d = 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476
    for offset in range(0, len(message), 64):
        x = struct.unpack("<16I", message[offset:offset + 64])
        aa, bb, cc, dd = a, b, c, d
        f = lambda x_, y, z: (x_ & y) | (~x_ & z)
        g = lambda x_, y, z: (x_ & y) | (x_ & z) | (y & z)
        h = lambda x_, y, z: x_ ^ y ^ z
        for i in range(16):
            k, s = i, (3, 7, 11, 19)[i % 4]
            if i % 4 == 0:
                a = rotl((a + f(b, c, d) + x[k]) & 0xFFFFFFFF, s)
            elif i % 4 == 1:
                d = rotl((d + f(a, b, c) + x[k]) & 0xFFFFFFFF, s)
            elif i % 4 == 2:
                c = rotl((c + f(d, a, b) + x[k]) & 0xFFFFFFFF, s)
            else:
                b = rotl((b + f(c, d, a) + x[k]) & 0xFFFFFFFF, s)
        for i in range(16):
            k, s = (i % 4) * 4 + i // 4, (3, 5, 9, 13)[i % 4]
            add = 0x5A827999
            if i % 4 == 0:
                a = rotl((a + g(b, c, d) + x[k] + add) & 0xFFFFFFFF, s)
            elif i % 4 == 1:
                d = rotl((d + g(a, b, c) + x[k] + add) & 0xFFFFFFFF, s)
            elif i % 4 == 2:
                c = rotl((c + g(d, a, b) + x[k] + add) & 0xFFFFFFFF, s)
            else:
                b = rotl((b + g(c, d, a) + x[k] + add) & 0xFFFFFFFF, s)
        order = (0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15)
        for i in range(16):
            k, s = order[i], (3, 9, 11, 15)[i % 4]
            add = 0x6ED9EBA1
            if i % 4 == 0:
                a = rotl((a + h(b, c, d) + x[k] + add) & 0xFFFFFFFF, s)
            elif i % 4 == 1:
                d = rotl((d + h(a, b, c) + x[k] + add) & 0xFFFFFFFF, s)
            elif i % 4 == 2:
                c = rotl((c + h(d, a, b) + x[k] + add) & 0xFFFFFFFF, s)
            else:
                b = rotl((b + h(c, d, a) + x[k] + add) & 0xFFFFFFFF, s)
        a, b, c, d = [(v + w) & 0xFFFFFFFF for v, w in zip((a, b, c, d), (aa, bb, cc, dd))]
    return struct.pack("<4I", a, b, c, d)


def hmac_md5(key: bytes, data: bytes) -> bytes:
    return hmac.new(key, data, "md5").digest()


def ntlm_field(message: bytes, offset: int) -> bytes:
    length, _, start = struct.unpack_from("<HHI", message, offset)
    if start + length > len(message):
        raise ValueError("field outside the message")
    return message[start:start + length]


async def stall():
    """A reply that never comes: the session waits until the client gives up and closes."""
    await asyncio.sleep(24 * 3600)


class Sink:
    def __init__(self, options):
        self.options = options
        self.counter = 0
        self.data_commands_refused = 0

    def data_command_reply(self):
        """The reply that refuses this DATA command, or None for the usual 354."""
        reply = self.options.data_command_reply
        limit = self.options.data_command_refusals
        if not reply or (limit and self.data_commands_refused >= limit):
            return None
        self.data_commands_refused += 1
        return reply

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        reply = self.options.mail_from_reply
        if reply == "stall":
            await stall()
        if reply == "drop":
            server.transport.abort()
            return "421 4.4.2 connection dropped"  # never reaches the client
        if reply:
            return reply
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        await self.delay()
        if self.options.rcpt_to_reply:
            return self.options.rcpt_to_reply
        if address.split("@")[0].lower().startswith("refuse"):
            return "550 5.1.1 <%s>: recipient refused" % address
        if address.split("@")[0].lower().startswith("tempfail"):
            return "452 4.2.2 <%s>: mailbox full, try later" % address
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 OK"

    async def handle_DATA(self, server, session, envelope):
        await self.delay()
        if getattr(server, "dropped", False):
            return "421 4.4.2 connection dropped"
        refused = self.options.refuse_data_containing
        if refused and refused.encode() in (envelope.original_content or b""):
            server.wire = bytearray()
            return self.options.refuse_reply
        self.counter += 1
        base = os.path.join(self.options.folder, str(self.counter))
        with open(base + ".data", "wb") as data_file:
            data_file.write(envelope.original_content or b"")
        with open(base + ".wire", "wb") as wire_file:
            wire_file.write(bytes(getattr(server, "wire", b"")))
        server.wire = bytearray()
        lines = ["MAIL FROM:<%s>" % envelope.mail_from]
        lines += ["RCPT TO:<%s>" % rcpt for rcpt in envelope.rcpt_tos]
        if session.authenticated:
            lines.append("AUTH:%s" % session.auth_data)
        with open(base + ".envelope.tmp", "w") as envelope_file:
            envelope_file.write("\n".join(lines) + "\n")
        os.rename(base + ".envelope.tmp", base + ".envelope")
        if self.options.data_reply == "stall":
            await stall()
        if self.options.data_reply == "drop":
            server.transport.abort()
            return "421 4.4.2 connection dropped"  # never reaches the client
        for _ in range(self.options.scanning_lines):
            await asyncio.sleep(self.options.scanning_every)
            await server.push("250-scanning")
        return self.options.data_reply or "250 2.0.0 Ok: queued as SINK%d" % self.counter

    async def delay(self):
        if self.options.delay > 0:
            await asyncio.sleep(self.options.delay)


class SinkSMTP(SMTP):
    """Records the raw DATA lines and adds CRAM-MD5 and NTLM to the built-in mechanisms."""

    options = None
    # The prompts most servers send; aiosmtpd's own are "User Name" and "Password" with a NUL.
    AuthLoginUsernameChallenge = "Username:"
    AuthLoginPasswordChallenge = "Password:"

    def connection_made(self, transport):
        super().connection_made(transport)
        self.wire = bytearray()
        self.data_lines = 0
        plain_readuntil = self._reader.readuntil

        async def recording_readuntil(separator=b"\n"):
            line = await plain_readuntil(separator)
            if separator == b"\r\n":  # only DATA reads up to CRLF
                self.wire += line
                self.data_lines += 1
                if self.options.drop_after_data_lines and self.data_lines >= self.options.drop_after_data_lines:
                    # Lines already buffered may still reach the end marker: the mail of a
                    # dropped session is never recorded.
                    self.dropped = True
                    self.transport.abort()
            return line

        self._reader.readuntil = recording_readuntil

    async def push(self, status):
        await super().push(status)
        # A reply is text; only the AUTH challenges are bytes.
        if isinstance(status, str) and status.startswith("421"):
            self.transport.close()

    @syntax("DATA")
    async def smtp_DATA(self, arg):
        reply = self.event_handler.data_command_reply() if self.envelope.rcpt_tos else None
        if reply:
            await self.push(reply)
            return
        await super().smtp_DATA(arg)

    @syntax("QUIT")
    async def smtp_QUIT(self, arg):
        if self.options.quit_stalls:
            self.quit_left_at = time.monotonic()
            print("QUIT left unanswered", flush=True)
            await stall()
        await super().smtp_QUIT(arg)

    def connection_lost(self, error):
        # How long the client waited for the answer to QUIT before it gave up and closed.
        left_at = getattr(self, "quit_left_at", None)
        if left_at is not None:
            print("closed %.3f s after the unanswered QUIT" % (time.monotonic() - left_at), flush=True)
            self.quit_left_at = None
        super().connection_lost(error)

    async def _handle_client(self):
        if self.options.greeting_reply:
            # A server that refuses every session in its greeting ("421 busy") and hangs up.
            await self.push(self.options.greeting_reply)
            self.transport.close()
            return
        await super()._handle_client()

    def _check(self, user: bytes, password: bytes) -> bool:
        return user.decode() == self.options.user and password.decode() == self.options.password

    async def auth_CRAM__MD5(self, _, args):
        challenge = ("<%d.%d@sink.test>" % (os.getpid(), int(time.time() * 1000))).encode()
        answer = await self.challenge_auth(challenge)
        if not isinstance(answer, bytes) or b" " not in answer:
            return AuthResult(success=False, handled=False)
        user, digest = answer.rsplit(b" ", 1)
        expected = hmac_md5(self.options.password.encode(), challenge).hex().encode()
        if user.decode() == self.options.user and hmac.compare_digest(digest, expected):
            return AuthResult(success=True, auth_data=user.decode())
        return AuthResult(success=False, handled=False)

    async def auth_NTLM(self, _, args):
        negotiate = await self.challenge_auth(b"") if len(args) == 1 else base64.b64decode(args[1])
        if not isinstance(negotiate, bytes) or not negotiate.startswith(b"NTLMSSP\x00\x01\x00\x00\x00"):
            return AuthResult(success=False, handled=False)
        server_challenge = os.urandom(8)
        target = "SINK".encode("utf-16-le")
        target_info = (struct.pack("<HH", 2, len(target)) + target
                       + struct.pack("<HH", 7, 8) + struct.pack("<Q", 132000000000000000)
                       + struct.pack("<HH", 0, 0))
        flags = 0xE2898215
        header_size = 48
        challenge = (b"NTLMSSP\x00" + struct.pack("<I", 2)
                     + struct.pack("<HHI", len(target), len(target), header_size)
                     + struct.pack("<I", flags) + server_challenge + b"\x00" * 8
                     + struct.pack("<HHI", len(target_info), len(target_info), header_size + len(target))
                     + target + target_info)
        authenticate = await self.challenge_auth(challenge)
        if not isinstance(authenticate, bytes) or not authenticate.startswith(b"NTLMSSP\x00\x03\x00\x00\x00"):
            return AuthResult(success=False, handled=False)
        try:
            nt_response = ntlm_field(authenticate, 20)
            domain = ntlm_field(authenticate, 28).decode("utf-16-le")
            user = ntlm_field(authenticate, 36).decode("utf-16-le")
        except (ValueError, UnicodeDecodeError, struct.error):
            return AuthResult(success=False, handled=False)
        nt_hash = md4(self.options.password.encode("utf-16-le"))
        key = hmac_md5(nt_hash, (user.upper() + domain).encode("utf-16-le"))
        proof, blob = nt_response[:16], nt_response[16:]
        if (user == self.options.user and len(nt_response) > 16 and blob[:2] == b"\x01\x01"
                and target_info in blob
                and hmac.compare_digest(proof, hmac_md5(key, server_challenge + blob))):
            return AuthResult(success=True, auth_data=user)
        return AuthResult(success=False, handled=False)


def check_login(server, session, envelope, mechanism, data):
    """PLAIN and LOGIN; a refusal must leave the 535 reply to aiosmtpd (handled=False)."""
    if server._check(data.login, data.password):
        return AuthResult(success=True, auth_data=data.login.decode())
    return AuthResult(success=False, handled=False)


class SinkController(Controller):
    """Listens on a socket bound beforehand, so that port 0 gives a free port of the kernel's
    choice that no other process can take before the sink listens on it."""

    def __init__(self, handler, listener, **kwargs):
        super().__init__(handler, hostname="127.0.0.1", port=listener.getsockname()[1], **kwargs)
        self.listener = listener

    def factory(self):
        smtp = SinkSMTP(self.handler, **self.SMTP_kwargs)
        return smtp

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.listener, ssl=self.ssl_context)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True, help="where the free port it listens on is written")
    parser.add_argument("--folder", required=True)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--mechanisms", default="PLAIN,LOGIN,CRAM-MD5,NTLM")
    parser.add_argument("--auth-required", action="store_true")
    parser.add_argument("--quit-stalls", action="store_true", help="never answer QUIT")
    parser.add_argument("--data-reply", default="",
                        help="the reply to the end of the data instead of 250; 'stall' never answers it, "
                             "'drop' closes the connection instead (the mail is recorded)")
    parser.add_argument("--scanning-lines", type=int, default=0,
                        help="how many '250-scanning' lines go before the reply to the end of the data")
    parser.add_argument("--scanning-every", type=float, default=1.0,
                        help="seconds before each of those lines")
    parser.add_argument("--refuse-data-containing", default="",
                        help="refuse a mail whose content holds this text, without recording it")
    parser.add_argument("--refuse-reply", default="554 5.7.1 content refused",
                        help="the reply to a mail refused for its content")
    parser.add_argument("--drop-after-data-lines", type=int, default=0)
    parser.add_argument("--greeting-reply", default="",
                        help="a greeting that refuses every session (any line); the connection is closed after it")
    parser.add_argument("--mail-from-reply", default="",
                        help="the reply to every MAIL FROM instead of 250 (any line); 'drop' closes the connection, "
                             "'stall' never answers")
    parser.add_argument("--rcpt-to-reply", default="",
                        help="the reply to every RCPT TO instead of 250 (any line)")
    parser.add_argument("--data-command-reply", default="",
                        help="the reply to the DATA command instead of 354 (any line)")
    parser.add_argument("--data-command-refusals", type=int, default=0,
                        help="how many DATA commands, the first ones, get that reply; 0: every one")
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--login-prompts", default="",
                        help="the AUTH LOGIN user and password prompts, separated by '|'")
    parser.add_argument("--data-size-limit", type=int, default=2**25,
                        help="the largest mail taken, announced as SIZE in the EHLO reply")
    options = parser.parse_args()
    if options.login_prompts:
        user_prompt, password_prompt = options.login_prompts.split("|", 1)
        SinkSMTP.AuthLoginUsernameChallenge = user_prompt
        SinkSMTP.AuthLoginPasswordChallenge = password_prompt
    options.mechanisms = [m.strip().upper() for m in options.mechanisms.split(",") if m.strip()]
    SinkSMTP.options = options

    excluded = [m for m in ("PLAIN", "LOGIN", "CRAM-MD5", "NTLM") if m not in options.mechanisms]
    if not options.user:
        excluded = ["PLAIN", "LOGIN", "CRAM-MD5", "NTLM"]
    context = None
    if options.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(options.tls_cert, options.tls_key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    controller = SinkController(
        Sink(options), listener, ssl_context=context,
        server_hostname="sink.test", ident="Sorvane test sink",
        auth_required=options.auth_required, auth_require_tls=False,
        auth_exclude_mechanism=excluded,
        authenticator=check_login,
        data_size_limit=options.data_size_limit)
    controller.start()
    print("listening on %d" % controller.port, flush=True)
    write_port_file(options.port_file, controller.port)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass
    finally:
        controller.stop()


if __name__ == "__main__":
    main()

"""The SMTP sink of the tests: six listeners on 127.0.0.1, every message kept as a file.

  plain      no STARTTLS, no AUTH (a server that offers no security at all)
  plainauth  no STARTTLS, AUTH offered in the clear and required (an old relay)
  starttls   STARTTLS offered, AUTH offered only after it
  relay      STARTTLS offered, AUTH offered only after it and required (a submission relay)
  tls        implicit TLS from the first byte, AUTH offered and required
  brokentls  STARTTLS and AUTH offered in the clear; STARTTLS is answered with 220 and then the
             handshake is broken (bytes that are no TLS record, then the line closes), as a
             server with a broken certificate set-up or a box in the path that strips TLS does

Every certificate is the self-signed one given by --cert.

The one account is mailer@tolvane.test with the password given by --password. Recipients whose
local part starts with "reject" are refused with 550, so every listener can make a send fail;
those whose local part starts with "defer" are put off with 451, as a relay that greylists or
cannot reach its next hop answers.

Every event is one JSON line in <spool>/events.log: {"event": "connect", "listener": ...} when
a client connects, {"event": "mail", "listener", "tls", "auth", "from"} at MAIL FROM, and
{"event": "message", "listener", "tls", "auth", "from", "rcpt", "file"} when a message is kept
(as <spool>/<n>.eml, the bytes received).
"""
import argparse
import asyncio
import itertools
import json
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

parser = argparse.ArgumentParser()
parser.add_argument("--spool", required=True)
parser.add_argument("--cert", required=True)
parser.add_argument("--key", required=True)
parser.add_argument("--ports", required=True, help="plain,plainauth,starttls,relay,tls,brokentls")
parser.add_argument("--user", default="mailer@tolvane.test")
parser.add_argument("--password", required=True)
args = parser.parse_args()

counter = itertools.count(1)
events = open(os.path.join(args.spool, "events.log"), "a", encoding="utf-8")


def record(**fields):
    events.write(json.dumps(fields) + "\n")
    events.flush()


def authenticator(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user \
            and auth_data.password.decode() == args.password:
        return AuthResult(success=True, auth_data=args.user)
    return AuthResult(success=False, handled=False)


class Handler:
    def __init__(self, listener):
        self.listener = listener

    def tls(self, session):
        return self.listener == "tls" or session.ssl is not None

    def auth(self, session):
        return session.auth_data if session.authenticated else None

    async def handle_MAIL(self, server, session, envelope, address, options):
        record(event="mail", listener=self.listener, tls=self.tls(session), auth=self.auth(session), **{"from": address})
        envelope.mail_from = address
        envelope.mail_options.extend(options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        if address.lower().startswith("reject"):
            return "550 5.1.1 Recipient refused"
        if address.lower().startswith("defer"):
            return "451 4.3.2 Try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        path = os.path.join(args.spool, "%d.eml" % next(counter))
        with open(path, "wb") as f:
            f.write(envelope.original_content or envelope.content)
        record(event="message", listener=self.listener, tls=self.tls(session), auth=self.auth(session),
               rcpt=list(envelope.rcpt_tos), file=path, **{"from": envelope.mail_from})
        return "250 Message accepted"


class Server(SMTP):
    def __init__(self, listener, **kw):
        super().__init__(Handler(listener), hostname="sink.tolvane.test", authenticator=authenticator,
                         decode_data=False, **kw)
        self.listener = listener

    def connection_made(self, transport):
        if self._original_transport is None:
            record(event="connect", listener=self.listener)
        super().connection_made(transport)


class BrokenTls(Server):
    async def smtp_STARTTLS(self, arg):
        record(event="starttls", listener=self.listener)
        await self.push("220 2.0.0 Ready to start TLS")
        self.transport.write(b"this is no TLS record\r\n")
        self.transport.close()


async def main():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    plain, plainauth, starttls, relay, tls, brokentls = (int(p) for p in args.ports.split(","))
    loop = asyncio.get_running_loop()
    await loop.create_server(lambda: Server("plain"), "127.0.0.1", plain)
    await loop.create_server(lambda: Server("plainauth", auth_required=True, auth_require_tls=False),
                             "127.0.0.1", plainauth)
    await loop.create_server(lambda: Server("starttls", tls_context=context), "127.0.0.1", starttls)
    await loop.create_server(lambda: Server("relay", tls_context=context, auth_required=True), "127.0.0.1", relay)
    await loop.create_server(lambda: Server("tls", auth_required=True, auth_require_tls=False),
                             "127.0.0.1", tls, ssl=context)
    await loop.create_server(lambda: BrokenTls("brokentls", tls_context=context, auth_require_tls=False),
                             "127.0.0.1", brokentls)
    with open(os.path.join(args.spool, "ready"), "w") as f:
        f.write("ready\n")
    await asyncio.Event().wait()


asyncio.run(main())

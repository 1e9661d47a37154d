"""A local SMTP server for tests and the demo, on aiosmtpd.

Listens on 127.0.0.1 at a free port (or --port) and prints "PORT <n>" once it
accepts connections. Each accepted message is kept in --out as <n>.eml (the
bytes as received) and, unless --eml-only, <n>.json (the envelope, and the
message as Python's e-mail reader sees it: decoded headers, bodies and
attachments); numbers already in --out are skipped. It ends when its
standard input ends, or with --until-killed only when stopped. The password
comes from --password or the SMTP_SERVER_PASSWORD environment variable.
"""

import argparse
import asyncio
import base64
import email
import email.policy
from email.header import decode_header, make_header
from email.utils import parseaddr
import json
import logging
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--tls", choices=["starttls", "implicit", "none"], default="starttls")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password", default=os.environ.get("SMTP_SERVER_PASSWORD"))
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--eml-only", action="store_true")
    parser.add_argument("--until-killed", action="store_true")
    parser.add_argument("--drop-at-data", action="store_true",
                        help="close the connection once the message has come, without answering")
    parser.add_argument("--reject-recipient", action="store_true")
    return parser.parse_args()


def describe(content):
    message = email.message_from_bytes(content, policy=email.policy.default)
    legacy = email.message_from_bytes(content)
    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        parts.append({
            "contentType": part.get_content_type(),
            "disposition": part.get_content_disposition(),
            "fileName": part.get_filename(),
            "base64": base64.b64encode(payload).decode("ascii"),
            "text": payload.decode(part.get_content_charset() or "utf-8", "replace")
            if part.get_content_maintype() == "text" else None,
        })
    return {
        "subject": str(message["Subject"] or ""),
        "from": str(message["From"] or ""),
        # The older reader, which joins adjacent encoded words in a name as
        # RFC 2047 says; the newer one keeps a space between them.
        "fromName": str(make_header(decode_header(parseaddr(str(legacy["From"] or ""))[0]))),
        "fromAddress": message["From"].addresses[0].addr_spec if message["From"] else "",
        "to": str(message["To"] or ""),
        "contentType": message.get_content_type(),
        "parts": parts,
    }


class Keeper:
    def __init__(self, arguments):
        self.arguments = arguments
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.arguments.reject_recipient:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.arguments.drop_at_data:
            server.transport.abort()
            return "421 closing"
        self.count += 1
        base = os.path.join(self.arguments.out, "%03d" % self.count)
        while os.path.exists(base + ".eml"):
            self.count += 1
            base = os.path.join(self.arguments.out, "%03d" % self.count)
        with open(base + ".eml.part", "wb") as file:
            file.write(envelope.original_content)
        if not self.arguments.eml_only:
            summary = describe(envelope.original_content)
            summary["mailFrom"] = envelope.mail_from
            summary["recipients"] = envelope.rcpt_tos
            with open(base + ".json", "w", encoding="utf-8") as file:
                json.dump(summary, file)
        os.rename(base + ".eml.part", base + ".eml")
        return "250 Message accepted"


def main():
    arguments = parse_arguments()
    # Failures the tests cause on purpose would fill their output;
    # SMTP_SERVER_DEBUG=1 shows them.
    if not os.environ.get("SMTP_SERVER_DEBUG"):
        logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    context = None
    if arguments.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(arguments.cert, arguments.key)
    handler = Keeper(arguments)

    def authenticate(server, session, envelope, mechanism, data):
        accepted = (isinstance(data, LoginPassword)
                    and data.login.decode() == arguments.user
                    and data.password.decode() == arguments.password)
        return AuthResult(success=accepted, handled=False)

    def factory():
        options = {}
        if arguments.user is not None:
            options.update(authenticator=authenticate, auth_required=True,
                           # aiosmtpd only sees STARTTLS as TLS; a
                           # connection in TLS from the start is one too.
                           auth_require_tls=arguments.tls == "starttls")
        if arguments.tls == "starttls":
            options.update(tls_context=context, require_starttls=True)
        return SMTP(handler, hostname="localhost", **options)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=arguments.port,
        ssl=context if arguments.tls == "implicit" else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)

    # The test holds our standard input open; when it ends, even by a
    # crash, so does this server.
    def on_input():
        if not os.read(sys.stdin.fileno(), 4096):
            loop.stop()
    if not arguments.until_killed:
        loop.add_reader(sys.stdin.fileno(), on_input)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())

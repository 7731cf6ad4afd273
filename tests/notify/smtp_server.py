#!/usr/bin/python3
# A loopback SMTP server for the e-mail channel's tests (Debian's python3-aiosmtpd): STARTTLS
# required before AUTH, one login accepted, each message written to OUT_DIR/mail-N.eml.
# Usage: smtp_server.py PORT CERT KEY OUT_DIR USER PASSWORD
import ssl
import sys
import time
from pathlib import Path

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

port, cert, key, out_dir, user, password = sys.argv[1:7]
out = Path(out_dir)


class Handler:
    count = 0

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        (out / f"mail-{Handler.count}.eml").write_bytes(
            b"X-Envelope-From: " + envelope.mail_from.encode() + b"\r\nX-Envelope-To: " +
            ",".join(envelope.rcpt_tos).encode() + b"\r\n" + envelope.original_content)
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user and \
        auth_data.password.decode() == password
    return AuthResult(success=ok)


context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)
controller = Controller(Handler(), hostname="127.0.0.1", port=int(port), tls_context=context,
                        require_starttls=True, authenticator=authenticate, auth_require_tls=True)
controller.start()
(out / "ready").write_text("ready\n")
try:
    while True:
        time.sleep(3600)
finally:
    controller.stop()

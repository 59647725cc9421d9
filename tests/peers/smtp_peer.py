#!/usr/bin/python3
"""A real SMTP server on loopback for tests (aiosmtpd, from Debian's python3-aiosmtpd).

  smtp_peer.py --dir DIR --port-file FILE [--tls implicit|starttls|none]
               [--cert PEM --key KEY] [--login L --password P]

Listens on 127.0.0.1 (a free port, written to FILE once the server accepts connections) and
stores every accepted message as DIR/NNN.eml (the bytes as the server received them, after
its own dot-unstuffing) with DIR/NNN.json holding the envelope and the login used.
With --login the server requires AUTH LOGIN with those credentials before MAIL FROM.
With --tls starttls the server offers STARTTLS and takes AUTH only inside TLS.
Runs until it gets SIGTERM.
"""
import argparse
import asyncio
import json
import os
import signal
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        stem = os.path.join(self.folder, "%03d" % self.count)
        with open(stem + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        login = session.auth_data.login.decode("latin-1") if isinstance(
            session.auth_data, LoginPassword) else None
        with open(stem + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                       "login": login, "tls": session.ssl is not None or server.implicit}, f)
        os.rename(stem + ".eml.part", stem + ".eml")  # a reader never sees half a message
        return "250 Message accepted for delivery"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--tls", choices=["none", "implicit", "starttls"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--login")
    parser.add_argument("--password")
    args = parser.parse_args()
    # Credentials are Latin-1 bytes on the wire; the command line hands them over as bytes.
    for name in ("login", "password"):
        if getattr(args, name) is not None:
            setattr(args, name, os.fsencode(getattr(args, name)).decode("latin-1"))
    os.makedirs(args.dir, exist_ok=True)

    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode("latin-1") == args.login
              and auth_data.password.decode("latin-1") == args.password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    store = Store(args.dir)

    def factory():
        server = SMTP(store,
                      hostname="peer.test",
                      tls_context=context if args.tls == "starttls" else None,
                      auth_required=args.login is not None,
                      auth_require_tls=args.tls == "starttls",
                      authenticator=authenticator if args.login is not None else None,
                      auth_exclude_mechanism=["PLAIN"] if args.login is not None else None)
        server.implicit = args.tls == "implicit"
        return server

    loop = asyncio.new_event_loop()
    listener = loop.run_until_complete(loop.create_server(
        factory, "127.0.0.1", 0, ssl=context if args.tls == "implicit" else None))
    port = listener.sockets[0].getsockname()[1]
    with open(args.port_file + ".part", "w") as f:
        f.write("%d\n" % port)
    os.rename(args.port_file + ".part", args.port_file)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.add_signal_handler(signal.SIGINT, loop.stop)
    loop.run_forever()
    listener.close()


if __name__ == "__main__":
    main()

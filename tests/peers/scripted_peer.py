#!/usr/bin/python3
"""A scripted line server for the faults that no real mail server can be made to produce.

  scripted_peer.py --port-file FILE --script JSON --log LOG

JSON: {"greeting": "text sent on connect",
       "certificate": "DIR/server" (the .pem and .key of a "tls" rule),
       "rules": [["PREFIX", "response", "close" or "tls" or null?, padding?], ...]}
Strings are sent as Latin-1 bytes, so "\\u0000" and "\\u00ff" give those bytes. For each
line received (without CR LF, appended to LOG as one line), the first rule whose prefix
begins the line (a prefix ending in "$": that is the whole line) answers with its response,
in one send; a third element "close" then ends the connection, "tls" runs the server side of
a TLS handshake with the certificate, after which the same rules answer inside TLS. A fourth
element, a count, sends that many bytes of "x" and CR LF right after the response (a reply line
of any length, sent in pieces).
A line that no rule matches gets no answer. Accepts connections one after the other until
SIGTERM. The chosen port is written to FILE once the server listens.
"""
import argparse
import json
import os
import signal
import socket
import ssl
import sys


def serve(connection, script, log):
    if script.get("greeting"):
        connection.sendall(script["greeting"].encode("latin-1"))
    pending = b""
    while True:
        data = connection.recv(65536)
        if not data:
            return
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            line = line.rstrip(b"\r").decode("latin-1")
            with open(log, "a", encoding="latin-1") as f:
                f.write(line + "\n")
            for rule in script["rules"]:
                if (line == rule[0][:-1]) if rule[0].endswith("$") else line.startswith(rule[0]):
                    connection.sendall(rule[1].encode("latin-1"))
                    if len(rule) > 3:
                        send_padding(connection, rule[3])
                    after = rule[2] if len(rule) > 2 else None
                    if after == "close":
                        return
                    if after == "tls":
                        connection = start_tls(connection, script["certificate"])
                    break


def send_padding(connection, count):
    piece = b"x" * (1 << 20)
    while count > 0:
        connection.sendall(piece[:count])
        count -= len(piece)
    connection.sendall(b"\r\n")


def start_tls(connection, certificate):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate + ".pem", certificate + ".key")
    return context.wrap_socket(connection, server_side=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    with open(args.port_file + ".part", "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    os.rename(args.port_file + ".part", args.port_file)
    while True:
        connection, _ = listener.accept()
        with connection:
            try:
                serve(connection, script, args.log)
            except OSError:
                pass


if __name__ == "__main__":
    main()

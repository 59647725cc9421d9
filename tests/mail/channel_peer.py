#!/usr/bin/python3
"""A scripted TCP peer on loopback for the network channel tests, optionally speaking TLS.

  channel_peer.py --script JSON_FILE [--cert PEM --key KEY] [--connections N]

Listens on 127.0.0.1, writes "port N pid P" on stdout, then serves N connections (default 1) one
after the other, each running the script: a list of actions
  ["send", text]     text as Latin-1 bytes ("\\u0000", "\\u00e9" give those bytes)
  ["sleep", seconds]
  ["expect", count]  reads count lines and reports each as "line HEX" on stdout
  ["starttls"]       wraps the connection in TLS from here on (--starttls-cert/-key)
  ["repeat", text, n] sends the text n times
  ["sink", count]    reads count bytes and reports "sink SHA256"
  ["drain"]          says nothing and waits until the client closes
  ["close"]          closes the connection at once (under TLS without saying goodbye)
  ["goodbye"]        ends TLS cleanly (close_notify), then closes
With --cert the connection is wrapped in TLS at once. A refused handshake is reported as
"handshake-failed". Everything else the client sends after the script is ignored. Gives up
after 60 s without a client.
"""
import argparse
import hashlib
import json
import os
import socket
import ssl
import sys
import time


def report(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def read_line(connection, pending):
    while b"\n" not in pending:
        data = connection.recv(65536)
        if not data:
            return None, pending
        pending += data
    line, pending = pending.split(b"\n", 1)
    return line.rstrip(b"\r"), pending


def serve(connection, script, context, starttls_context):
    pending = b""
    if context:
        connection = context.wrap_socket(connection, server_side=True)
    for action in script:
        kind = action[0]
        if kind == "send":
            connection.sendall(action[1].encode("latin-1"))
        elif kind == "sleep":
            time.sleep(action[1])
        elif kind == "expect":
            for _ in range(action[1]):
                line, pending = read_line(connection, pending)
                if line is None:
                    report("closed")
                    return
                report("line " + line.hex())
        elif kind == "repeat":
            # In pieces of about 1 MiB: a line of a gigabyte is never held here either.
            text = action[1].encode("latin-1")
            per_piece = max(1, (1 << 20) // max(1, len(text)))
            left = action[2]
            while left > 0:
                count = min(left, per_piece)
                connection.sendall(text * count)
                left -= count
        elif kind == "sink":
            data = bytearray(pending)
            while len(data) < action[1]:
                chunk = connection.recv(1 << 20)
                if not chunk:
                    break
                data.extend(chunk)
            pending = bytes(data[action[1]:])
            report("sink " + hashlib.sha256(data[:action[1]]).hexdigest())
        elif kind == "starttls":
            connection = starttls_context.wrap_socket(connection, server_side=True)
        elif kind == "drain":
            while connection.recv(65536):
                pass
            return
        elif kind == "goodbye":
            connection = connection.unwrap()
            break
        elif kind == "close":
            break
    connection.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--starttls-cert")
    parser.add_argument("--starttls-key")
    parser.add_argument("--connections", type=int, default=1)
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)

    def server_context(cert, key):
        if not cert:
            return None
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        return context

    context = server_context(args.cert, args.key)
    starttls_context = server_context(args.starttls_cert, args.starttls_key)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    listener.settimeout(60)
    report("port %d pid %d" % (listener.getsockname()[1], os.getpid()))
    for _ in range(args.connections):
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            return
        connection.settimeout(60)
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            serve(connection, script, context, starttls_context)
        except ssl.SSLError:
            report("handshake-failed")
        except OSError:
            report("closed")
        finally:
            connection.close()
    report("done")


if __name__ == "__main__":
    main()

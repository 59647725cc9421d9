#!/usr/bin/python3
"""Another client of speech-dispatcher (a screen reader, say): speaks one message at message
priority through the socket of SPEECHD_ADDRESS and prints how the service reported its end,
"END" or "CANCELLED", once that report has come.

  ssip_other_client.py TEXT
"""
import os
import socket
import sys


def main():
    kind, _, path = os.environ["SPEECHD_ADDRESS"].partition(":")
    if kind != "unix_socket":
        sys.exit("SPEECHD_ADDRESS must name a unix socket")
    connection = socket.socket(socket.AF_UNIX)
    connection.connect(path)
    stream = connection.makefile("rwb")

    def reply():
        lines = []
        while True:
            line = stream.readline().decode("utf-8").rstrip("\r\n")
            if not line:
                sys.exit("the service closed the connection")
            lines.append(line)
            if len(line) > 3 and line[3] == " ":
                return lines

    def command(text):
        stream.write(text.encode("utf-8") + b"\r\n")
        stream.flush()
        answer = reply()
        if not answer[-1].startswith("2"):
            sys.exit(f"the service refused {text!r}: {answer[-1]}")

    command("SET SELF CLIENT_NAME test:other:main")
    command("SET SELF NOTIFICATION ALL on")
    command("SET SELF PRIORITY MESSAGE")
    command("SPEAK")
    command(sys.argv[1].replace("\n", " ") + "\r\n.")
    # Reports are 7xx replies; 702 is the end, 703 a cancel.
    while True:
        last = reply()[-1]
        if last.startswith("702"):
            print("END", flush=True)
            return
        if last.startswith("703"):
            print("CANCELLED", flush=True)
            return


main()

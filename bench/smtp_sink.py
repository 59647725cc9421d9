#!/usr/bin/python3
"""A fast SMTP sink on loopback for benchmarks: takes STARTTLS, any AUTH LOGIN and any message,
reading in large blocks and storing nothing, so that a client's own speed is what is timed.

  smtp_sink.py --port-file FILE --cert PEM --key KEY

Writes its port to FILE once it accepts connections; runs until SIGTERM.
"""
import argparse
import os
import socket
import ssl
import threading

END = b"\r\n.\r\n"


class Conversation:
    def __init__(self, connection, context):
        self.connection, self.context, self.buffer = connection, context, b""

    def line(self):
        while b"\r\n" not in self.buffer:
            block = self.connection.recv(1 << 20)
            if not block:
                raise EOFError
            self.buffer += block
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line

    def say(self, text):
        self.connection.sendall(text.encode() + b"\r\n")

    def data(self):
        # The end mark may straddle two blocks: the last bytes of one are kept for the next.
        seen = self.buffer
        while END not in seen:
            block = self.connection.recv(1 << 20)
            if not block:
                raise EOFError
            seen = seen[-(len(END) - 1):] + block
        self.buffer = b""

    def run(self):
        self.say("220 sink ready")
        while True:
            verb = self.line()[:4].upper()
            if verb in (b"EHLO", b"HELO"):
                self.say("250-sink\r\n250-STARTTLS\r\n250 AUTH LOGIN")
            elif verb == b"STAR":
                self.say("220 go ahead")
                self.connection = self.context.wrap_socket(self.connection, server_side=True)
            elif verb == b"AUTH":
                self.say("334 VXNlcm5hbWU6")
                self.line()
                self.say("334 UGFzc3dvcmQ6")
                self.line()
                self.say("235 ok")
            elif verb == b"DATA":
                self.say("354 go on")
                self.data()
                self.say("250 taken")
            elif verb == b"QUIT":
                self.say("221 bye")
                return
            else:
                self.say("250 ok")


def serve(connection, context):
    with connection:
        try:
            Conversation(connection, context).run()
        except (EOFError, OSError, ssl.SSLError):
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    listener = socket.create_server(("127.0.0.1", 0))
    with open(args.port_file + ".part", "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    os.rename(args.port_file + ".part", args.port_file)
    while True:
        connection, _ = listener.accept()
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=serve, args=(connection, context), daemon=True).start()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Empties the Maildir of the Dovecot peer (tests/peers/pop3_peer.py start --dir DIR), its
indexes included, and delivers COUNT messages of the program's of about 50 KB straight into it,
each with its own subject and Message-ID, owned as the mailbox is. Also empties the folders
named after COUNT, where the clients store what they fetch.

  pop3_fill.py DIR COUNT [FOLDER ...]
"""
import base64
import os
import random
import shutil
import sys


def message(n, sound):
    subject = base64.b64encode(("Folimo de Jo\xe3o em 01/01/2027 - 10:00 n%d" % n).encode("latin-1"))
    return (b"MIME-Version: 1.0\r\nMessage-ID: <bench.%d@example.test>\r\nX-Mailer: Folimo v.1.0\r\n"
            b"Subject: =?ISO-8859-1?B?%s?=\r\nFrom: Joao <joao@example.test>\r\nTo: maria@example.test\r\n"
            b"Content-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\n"
            b"Content-Type: audio/mpeg; name=\"folimo.mp3\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
            % (n, subject) + sound + b"--b1--\r\n")


def main():
    folder, count, stores = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    home = os.path.join(folder, "home")
    maildir = os.path.join(home, "Maildir")
    shutil.rmtree(maildir, ignore_errors=True)
    owner = os.stat(home)
    for part in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(maildir, part))
    sound = base64.encodebytes(random.Random(5).randbytes(36_000)).replace(b"\n", b"\r\n")
    for n in range(1, count + 1):
        name = os.path.join(maildir, "new", "%d.M%dP1.bench" % (1_700_000_000 + n, n))
        with open(name, "wb") as f:
            f.write(message(n, sound))
    for root, dirs, files in os.walk(maildir):
        for name in dirs + files:
            os.chown(os.path.join(root, name), owner.st_uid, owner.st_gid)
    os.chown(maildir, owner.st_uid, owner.st_gid)
    for store in stores:
        shutil.rmtree(store, ignore_errors=True)
        os.makedirs(store)


if __name__ == "__main__":
    main()

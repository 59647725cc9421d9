#!/usr/bin/env python3
"""By person beside grep: a folder of received messages (default 100 000; a quarter of them from
"João Souza") is made once, then in turn our list of one person's messages (bench_by_person,
timed inside the process: the folder read, every header looked at, the list shown) and

  LC_ALL=C grep -r -l -m1 -i -E '^(From|To):.*jo\\xe3o' FOLDER

(every file read up to its first matching line, the names of the matching files printed), timed
as a whole process. Both read the same files from the page cache after a warm-up pair. The folder
is removed at the end.
  bench/by_person.py BUILD_DIR [messages, default 100000]   (BENCH_PAIRS pairs, default 9)"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchpairs  # noqa: E402

PEOPLE = ["Maria Lima", "Jo\u00e3o Souza", "Ana Paula", "Pedro Alves"]
PERSON = b"jo\xe3o"  # Windows-1252, as the program's filter holds it
SOUND = base64.b64encode(b"som").decode()


def message(sender):
    return ("Return-Path: <x@example.org>\r\nMIME-Version: 1.0\r\nX-Mailer: Folimo v.1.0\r\n"
            "Subject: =?iso-8859-1?B?Rm9saW1v?=\r\nFrom: %s <pessoa@example.org>\r\nTo: eu@example.org\r\n"
            "Content-Type: multipart/mixed; boundary=4242\r\n\r\n--4242\r\n"
            "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n"
            "\r\nFolimo\r\n--4242\r\nContent-Type: audio/mpeg; name=\"folimo.mp3\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n%s\r\n--4242--\r\n.\r\n" % (sender, SOUND)).encode("cp1252")


def make_folder(folder, count):
    os.makedirs(folder)
    for i in range(count):
        sender = PEOPLE[i % 4]
        name = "%s%d em %02d-%02d-2026 - %02d.%02d.REC" % (sender, i, 1 + i % 28, 1 + i // 28 % 12,
                                                          i // 336 % 24, i % 60)
        with open(os.path.join(folder, name), "wb") as out:
            out.write(message(sender))


def main():
    build = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    pairs = int(os.environ.get("BENCH_PAIRS", "9"))
    ours_program = os.path.join(build, "bin", "bench_by_person")
    if not os.path.exists(ours_program):
        sys.exit("by_person: %s is missing (build it first)" % ours_program)
    root = tempfile.mkdtemp(prefix="bench-by-person-")
    try:
        folder = os.path.join(root, "kalimu", "folimos")
        began = time.monotonic()
        make_folder(folder, count)
        print("by_person: %d messages made in %.1f s" % (count, time.monotonic() - began), file=sys.stderr)
        ours_env = dict(os.environ, BY_PERSON_ROOT=root, BY_PERSON_NAME=PERSON.decode("latin-1"))
        grep = ["grep", "-r", "-l", "-m1", "-i", "-E", b"^(From|To):.*" + PERSON, folder.encode()]
        print("PEER by_person LC_ALL=C grep -r -l -m1 -i -E $'^(From|To):.*jo\\xe3o' %s" % folder)

        def ours():
            out = subprocess.run([ours_program, "--benchmark_format=json"], env=environ_bytes(ours_env),
                                 capture_output=True, check=True).stdout
            runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
            if not runs or runs[0].get("error_occurred"):
                sys.exit("by_person: bench_by_person failed: %s" % out[-300:])
            return runs[0]["real_time"]

        def peer():
            began = time.monotonic()
            subprocess.run(grep, env=dict(os.environ, LC_ALL="C"), stdout=subprocess.DEVNULL, check=True)
            return (time.monotonic() - began) * 1000

        benchpairs.run_pairs("by_person_%d" % count, ours, peer, pairs)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def environ_bytes(env):
    """The person's name is a Windows-1252 byte: the environment carries it as bytes."""
    return {k.encode(): v.encode("latin-1") if k == "BY_PERSON_NAME" else v.encode() for k, v in env.items()}


if __name__ == "__main__":
    main()

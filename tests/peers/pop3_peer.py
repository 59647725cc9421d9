#!/usr/bin/python3
"""A real Dovecot POP3 server on loopback for tests (Debian's dovecot-pop3d), a throw-away
instance with its own configuration, passwd-file login and one Maildir.

  pop3_peer.py start   --dir DIR --port-file FILE --cert PEM --key KEY --login L --password P
  pop3_peer.py deliver --dir DIR FILE...     put messages into the mailbox (doveadm save)

start writes "PLAIN_PORT TLS_PORT" to FILE once both listeners accept connections (the TLS
one speaks TLS from the first byte) and runs until SIGTERM, which stops Dovecot.
The mailbox is the Maildir DIR/home/Maildir (files in cur/ and new/).
"""
import argparse
import os
import pwd
import signal
import socket
import shutil
import subprocess
import sys
import tempfile
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def config_path(folder):
    return os.path.join(os.path.abspath(folder), "dovecot.conf")


def write_config(folder, args, plain, tls, run):
    folder = os.path.abspath(folder)
    me = pwd.getpwuid(os.geteuid())
    # Dovecot never opens a mailbox as root: when the tests run as root, the mailbox belongs
    # to Dovecot's own unprivileged users.
    if os.geteuid() == 0:
        internal, login_user = "dovecot", "dovenull"
        mail = pwd.getpwnam("dovecot")
    else:
        internal = login_user = me.pw_name
        mail = me
    home = os.path.join(folder, "home")
    os.makedirs(home, exist_ok=True)
    os.chown(home, mail.pw_uid, mail.pw_gid)
    with open(os.path.join(folder, "passwd"), "w") as f:
        f.write("%s:{PLAIN}%s:%d:%d::%s::\n" % (args.login, args.password, mail.pw_uid,
                                                 mail.pw_gid, home))
    with open(config_path(folder), "w") as f:
        f.write(f"""
base_dir = {run}
state_dir = {folder}/state
log_path = {folder}/dovecot.log
protocols = pop3
listen = 127.0.0.1
default_internal_user = {internal}
default_internal_group = {pwd.getpwnam(internal).pw_name if os.geteuid() == 0 else me.pw_name}
default_login_user = {login_user}
first_valid_uid = {mail.pw_uid}
last_valid_uid = {mail.pw_uid}
first_valid_gid = {mail.pw_gid}
ssl = yes
ssl_cert = <{os.path.abspath(args.cert)}
ssl_key = <{os.path.abspath(args.key)}
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = no
auth_mechanisms = plain login
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {folder}/passwd
}}
userdb {{
  driver = passwd-file
  args = username_format=%u {folder}/passwd
}}
mail_location = maildir:~/Maildir
pop3_uidl_format = %08Xu%08Xv
service pop3-login {{
  inet_listener pop3 {{
    address = 127.0.0.1
    port = {plain}
  }}
  inet_listener pop3s {{
    address = 127.0.0.1
    port = {tls}
    ssl = yes
  }}
}}
service stats {{
  unix_listener stats-reader {{
    mode = 0666
  }}
  unix_listener stats-writer {{
    mode = 0666
  }}
}}
""")


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


def start(args):
    os.makedirs(args.dir, exist_ok=True)
    plain, tls = free_port(), free_port()
    # Dovecot's sockets live in base_dir, whose path must fit a socket address (108 bytes).
    run = tempfile.mkdtemp(prefix="tecora-dovecot-")
    os.chmod(run, 0o755)
    write_config(args.dir, args, plain, tls, run)
    server = subprocess.Popen(["dovecot", "-F", "-c", config_path(args.dir)])
    signal.signal(signal.SIGTERM, lambda *_: server.terminate())
    try:
        supervise(server, args, plain, tls)
    finally:
        shutil.rmtree(run, ignore_errors=True)


def supervise(server, args, plain, tls):
    deadline = time.monotonic() + 20
    while not (accepts(plain) and accepts(tls)):
        if server.poll() is not None or time.monotonic() > deadline:
            server.kill()
            sys.exit("dovecot did not start; see " + os.path.join(args.dir, "dovecot.log"))
        time.sleep(0.05)
    with open(args.port_file + ".part", "w") as f:
        f.write("%d %d\n" % (plain, tls))
    os.rename(args.port_file + ".part", args.port_file)
    server.wait()


def deliver(args):
    login = open(os.path.join(args.dir, "passwd")).read().split(":")[0]
    for name in args.files:
        with open(name, "rb") as f:
            subprocess.run(["doveadm", "-c", config_path(args.dir), "save", "-u", login],
                           stdin=f, check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["start", "deliver"])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port-file")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--login")
    parser.add_argument("--password")
    parser.add_argument("files", nargs="*")
    args = parser.parse_intermixed_args()
    {"start": start, "deliver": deliver}[args.command](args)


if __name__ == "__main__":
    main()

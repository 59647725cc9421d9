#!/bin/sh
# One spoken message of 5.8 MB (a 4.3 MB MP3 as base64) sent over loopback by our SMTP client
# and by curl, in interleaved pairs, to two servers: a fast sink (bench/smtp_sink.py), where
# the client's own speed shows, and aiosmtpd (the mail tests' peer). Both clients speak the
# same: STARTTLS, AUTH LOGIN, one recipient, the same message bytes. Builds nothing.
#   bench/smtp_wire.sh BUILD_DIR [PAIRS, default 9]
# Needs curl (scripts/setup --bench-peers). Prints every pair and a RESULT line per server
# (bench/pairs.py).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
pairs=${2:-9}
ours=$build/bin/bench_smtp_send
[ -x "$ours" ] || { echo "no $ours: build first" >&2; exit 1; }
command -v curl >/dev/null || { echo "no curl: scripts/setup --bench-peers" >&2; exit 1; }
work=$(mktemp -d)
sink=""
peer=""
trap '[ -n "$sink" ] && kill $sink; [ -n "$peer" ] && kill $peer; rm -rf "$work"' EXIT
"$here/../tests/peers/ca.sh" "$work/ca"
export SSL_CERT_FILE="$work/ca/ca.pem"

# The pending file as the program writes it (envelope, then the message) and, for curl, the
# message alone.
/usr/bin/python3 - "$work" <<'PY'
import base64, os, random, sys
work = sys.argv[1]
sound = random.Random(7).randbytes(4_350_000)
encoded = base64.encodebytes(sound).replace(b"\n", b"\r\n")
message = (b"MIME-Version: 1.0\r\nSubject: Folimo de Joao\r\nFrom: Joao <joao@example.test>\r\n"
           b"To: maria@example.test\r\nMessage-ID: <bench.1@example.test>\r\n"
           b"Content-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\n"
           b"Content-Type: audio/mpeg; name=\"folimo.mp3\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           + encoded + b"--b1--\r\n")
open(os.path.join(work, "message.eml"), "wb").write(message)
envelope = b"MAIL FROM:<joao@example.test>\r\nRCPT TO:<maria@example.test>\r\nDATA\r\n"
open(os.path.join(work, "message.CPR"), "wb").write(envelope + message)
PY
ls -l "$work/message.eml" | awk '{print "message bytes:", $5}'

waitport() {  # file
  i=0
  while [ ! -s "$1" ] && [ $i -lt 300 ]; do sleep 0.05; i=$((i + 1)); done
  cat "$1"
}

/usr/bin/python3 "$here/smtp_sink.py" --port-file "$work/sink.port" --cert "$work/ca/server.pem" \
  --key "$work/ca/server.key" &
sink=$!
/usr/bin/python3 "$here/../tests/peers/smtp_peer.py" --dir "$work/delivered" --port-file "$work/peer.port" \
  --tls starttls --cert "$work/ca/server.pem" --key "$work/ca/server.key" \
  --login joao --password segredo &
peer=$!

for server in sink aiosmtpd; do
  if [ $server = sink ]; then port=$(waitport "$work/sink.port"); else port=$(waitport "$work/peer.port"); fi
  /usr/bin/python3 "$here/pairs.py" "smtp_$server" "$pairs" \
    --prepare "rm -f '$work'/delivered/*" \
    --ours "$ours '$work/message.CPR' localhost $port joao segredo" \
    --peer "curl -sS --ssl-reqd --cacert '$SSL_CERT_FILE' --login-options AUTH=LOGIN -u joao:segredo \
      --mail-from joao@example.test --mail-rcpt maria@example.test -T '$work/message.eml' \
      smtp://localhost:$port"
done

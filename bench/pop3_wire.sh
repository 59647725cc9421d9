#!/bin/sh
# Fetching and deleting N messages of 50 KB from Dovecot over POP3 with TLS on loopback: our
# monitor's scan passes one after the other (the pause between them left out) beside fetchmail
# delivering each message to a file through an MDA and deleting it, in interleaved pairs; the
# mailbox is filled anew, untimed, before every run. Builds nothing.
#   bench/pop3_wire.sh BUILD_DIR [PAIRS, default 9] [COUNTS, default "20 200 2000"]
# Needs fetchmail and dovecot (scripts/setup --bench-peers). Prints every pair and a RESULT
# line per count (bench/pairs.py).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
pairs=${2:-9}
counts=${3:-20 200 2000}
ours=$build/bin/bench_pop3_fetch
[ -x "$ours" ] || { echo "no $ours: build first" >&2; exit 1; }
command -v fetchmail >/dev/null || { echo "no fetchmail: scripts/setup --bench-peers" >&2; exit 1; }
work=$(mktemp -d)
chmod 755 "$work"
peer=""
trap '[ -n "$peer" ] && kill $peer; rm -rf "$work"' EXIT
"$here/../tests/peers/ca.sh" "$work/ca"
export SSL_CERT_FILE="$work/ca/ca.pem" HOME="$work"

/usr/bin/python3 "$here/../tests/peers/pop3_peer.py" start --dir "$work/dovecot" \
  --port-file "$work/pop3.port" --cert "$work/ca/server.pem" --key "$work/ca/server.key" \
  --login joao --password segredo &
peer=$!
i=0
while [ ! -s "$work/pop3.port" ] && [ $i -lt 300 ]; do sleep 0.05; i=$((i + 1)); done
port=$(cut -d' ' -f2 "$work/pop3.port")

# fetchmail's whole configuration: every message over TLS (certificate checked), each handed
# to an MDA that writes it to a file of its own, then deleted on the server.
cat >"$work/fetchmailrc" <<RC
set no bouncemail
set no syslog
poll localhost protocol pop3 port $port:
  user "joao" password "segredo" ssl sslcertck sslcertfile "$SSL_CERT_FILE"
  fetchall nokeep mda "cat > $work/theirs/msg.\$\$"
RC
chmod 600 "$work/fetchmailrc"

for count in $counts; do
  /usr/bin/python3 "$here/pairs.py" "pop3_$count" "$pairs" \
    --prepare "/usr/bin/python3 '$here/pop3_fill.py' '$work/dovecot' $count '$work/ours' '$work/theirs'" \
    --ours "$ours '$work/ours' localhost $port joao segredo $count" \
    --peer "fetchmail --silent --nodetach --idfile '$work/fetchids' -f '$work/fetchmailrc'"
done

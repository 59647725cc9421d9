#!/bin/sh
# Runs bench_braille against a braille daemon of its own: BRLTTY with the virtual display driver
# (a 40-cell display played by a small Python reader that takes every line BRLTTY shows) and
# BrlAPI on a free loopback port with a throw-away key file.
#   bench/braille.sh build/bin/bench_braille
set -eu
bench=${1:?usage: bench/braille.sh path/to/bench_braille}
folder=$(mktemp -d "${TMPDIR:-/tmp}/brl-XXXXXX")
trap 'kill "$(cat "$folder/brltty.pid" 2>/dev/null)" 2>/dev/null || true; rm -rf "$folder"' EXIT
head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$folder/key"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
host=127.0.0.1:$((port - 4101))
brltty -n -e -q -Z -f /dev/null -F "$folder/prefs" -U "$folder" -W "$folder" -P "$folder/brltty.pid" \
  -b vr -d "server:$folder/display.socket" -x no -s no -A "auth=keyfile:$folder/key,host=$host" \
  > "$folder/brltty.log" 2>&1 &
python3 - "$folder/display.socket" <<'PY' &
import socket, sys, time
display = socket.socket(socket.AF_UNIX)
for _ in range(100):
    try:
        display.connect(sys.argv[1])
        break
    except OSError:
        time.sleep(0.1)
display.sendall(b"cells 40\n")
while display.recv(65536):
    pass
PY
sleep 3
BRLAPI_HOST=$host BRLAPI_AUTH=keyfile:$folder/key CONTROLVT=1 "$bench"

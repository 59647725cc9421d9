#!/bin/sh
# Braille in a real X window: BRLTTY (virtual display driver, BrlAPI on a free loopback port with
# a key file of the test's own) and xbrlapi, which tells BRLTTY which X window has the focus. The
# console probe takes the display for its window: while the window has the focus the display
# shows its "Teclas:" row in braille, and a key of the display reaches the probe's key queue.
. "$(dirname "$0")/e2e.sh"
probe=$1
command -v brltty >/dev/null || e2e_fail "brltty is not installed (scripts/setup installs it)"
command -v xbrlapi >/dev/null || e2e_fail "xbrlapi is not installed (scripts/setup installs it)"

e2e_start_x
e2e_home
folder=$(mktemp -d "${TMPDIR:-/tmp}/brl-XXXXXX")  # short: the display's socket path must fit
BRLTTY_PID=""
XBRLAPI_PID=""
DISPLAY_PID=""
braille_cleanup() {
  for pid in "$DISPLAY_PID" "$XBRLAPI_PID" "$BRLTTY_PID"; do
    [ -n "$pid" ] && e2e_stop "$pid"
  done
  rm -rf "$folder"
  e2e_cleanup
}
trap braille_cleanup EXIT

head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$folder/key"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
host=127.0.0.1:$((port - 4101))
brltty -n -e -q -Z -f /dev/null -F "$folder/prefs" -U "$folder" -W "$folder" -P "$folder/brltty.pid" \
  -b vr -d "server:$folder/display.socket" -x no -s no -A "auth=keyfile:$folder/key,host=$host" \
  > "$folder/brltty.log" 2>&1 &
BRLTTY_PID=$!

# The display: records every line BRLTTY shows; once it shows the probe's row, presses the
# display's line-down key.
python3 - "$folder/display.socket" "$folder/shown.txt" <<'PY' &
import socket, sys, time
display = socket.socket(socket.AF_UNIX)
for _ in range(200):
    try:
        display.connect(sys.argv[1])
        break
    except OSError:
        time.sleep(0.05)
display.sendall(b"cells 40\n")
teclas = b'Braille "46|2345|15|14|123|1|234|25| '
pressed = False
received = b""
with open(sys.argv[2], "ab", buffering=0) as shown:
    while True:
        data = display.recv(65536)
        if not data:
            break
        received += data
        *lines, received = received.split(b"\n")
        for line in lines:
            shown.write(line + b"\n")
            if line.startswith(teclas) and not pressed:
                display.sendall(b"LnDn\n")
                pressed = True
PY
DISPLAY_PID=$!

for _ in $(seq 100); do
  [ -s "$folder/shown.txt" ] && break
  sleep 0.1
done
[ -s "$folder/shown.txt" ] || e2e_fail "BRLTTY showed nothing: $(cat "$folder/brltty.log")"
export BRLAPI_HOST=$host BRLAPI_AUTH=keyfile:$folder/key
unset TECORA_BRAILLE WINDOWPATH XDG_VTNR WINDOWID
xbrlapi -n -q -d "$DISPLAY" > "$folder/xbrlapi.log" 2>&1 &
XBRLAPI_PID=$!
sleep 0.5

export PROBE_OUT="$E2E_HOME/keys.txt"
e2e_launch "$probe"
e2e_wait_window "Console probe"

for _ in $(seq 100); do
  grep -q '^0 80$' "$PROBE_OUT" 2>/dev/null && break
  sleep 0.1
done
grep -q '^Braille "46|2345|15|14|123|1|234|25| ' "$folder/shown.txt" ||
  e2e_fail "the display never showed the probe's row; it showed:
$(tail -n 5 "$folder/shown.txt")"
grep -q '^0 80$' "$PROBE_OUT" 2>/dev/null || e2e_fail "the display's line-down key did not reach the probe: $(cat "$PROBE_OUT" 2>/dev/null)"
e2e_keys Escape
e2e_expect_exit 0
echo "ok"

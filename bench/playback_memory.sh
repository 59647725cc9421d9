#!/bin/sh
# Peak memory of playing a big message, in a real X window: the program (folimo) from its list of
# messages to the start of the media player, and our player (sonareta) over its first seconds of
# sound, each beside its idle: the program's peak at the list just before Enter, the player's
# peak over the same seconds of a small message's sound. The big message's sound is an MP3 of
# ten minutes repeated to the size asked (MB, default 2048), base64 in lines of 64 as the program
# writes it. Everything is made in a temporary folder and removed at the end.
#   bench/playback_memory.sh build/bin/folimo build/bin/sonareta [megabytes] [seconds]
set -eu
program=$(realpath "$1")
player=$(realpath "$2")
megabytes=${3:-2048}
seconds=${4:-5}
TECORA_TEST_SCRATCH=$(mktemp -d)
export TECORA_TEST_SCRATCH
. "$(dirname "$0")/../tests/e2e/e2e.sh"
trap 'e2e_cleanup; rm -rf "$TECORA_TEST_SCRATCH"' EXIT
e2e_start_x
e2e_home
folder="$TECORA_ROOT/kalimu/folimos"
mkdir -p "$folder" "$E2E_HOME/tmp" "$XDG_CONFIG_HOME/Tecora"
export TMPDIR="$E2E_HOME/tmp" TECORA_AUDIO=instant-output

sox -n -r 22050 -c 1 -C 56 "$E2E_HOME/unit.mp3" synth 600 sine 440 gain -6
python3 - "$E2E_HOME/unit.mp3" "$folder" "$megabytes" <<'PY'
import base64, os, sys
unit, folder, megabytes = sys.argv[1], sys.argv[2], int(sys.argv[3])
sound = open(unit, "rb").read()
sound = sound[: len(sound) // 48 * 48]  # whole lines of 64: the unit's text repeats as it is
text = b"".join(base64.b64encode(sound[i:i + 48]) + b"\r\n" for i in range(0, len(sound), 48))
def write(name, repeats):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"From: Maria <maria@example.test>\r\nTo: joao@example.test\r\nX-Mailer: Folimo v.1.0\r\n"
                b"Content-Type: multipart/mixed; boundary=123\r\n\r\n--123\r\n"
                b"Content-Type: text/plain; charset=ISO-8859-1\r\n\r\nnota\r\n--123\r\n"
                b"Content-Type: audio/mpeg; name=\"folimo.mp3\"\r\nContent-Transfer-Encoding: base64\r\n\r\n")
        for _ in range(repeats):
            f.write(text)
        f.write(b"--123--\r\n.\r\n")
write("a pequena.REC", 1)
write("b grande.REC", max(1, megabytes * 1024 * 1024 // len(sound)))
PY
ls -l "$folder" | awk 'NR > 1 {print "message bytes:", $5, $9, $10}'

cat > "$E2E_HOME/sonareta" <<SH
#!/bin/sh
echo \$\$ > "$E2E_HOME/player.pid"
unset TECORA_AUDIO
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
exec "$player" "\$@"
SH
chmod +x "$E2E_HOME/sonareta"
printf '[FOLIMO]\r\nTOCADOR=%s\r\n[TECORA]\r\nTEMPOESPERAPROGVOLTAR=0\r\n' "$E2E_HOME/sonareta" > "$XDG_CONFIG_HOME/Tecora/Tecora.ini"

peak() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }

e2e_launch "$program"
e2e_wait_window "Folimo Kel"
sleep 2
e2e_keys f t
sleep 2
# Plays the message the cursor stands on: the program's peak before and after (the sound is
# decoded before the player starts), and the player's peak after its first seconds. The list's
# order is its own: each line says the size of the sound it played.
play() {
  rm -f "$E2E_HOME/player.pid"
  before=$(peak "$E2E_PID")
  e2e_keys Return
  for _ in $(seq 1200); do [ -s "$E2E_HOME/player.pid" ] && break; sleep 0.1; done
  [ -s "$E2E_HOME/player.pid" ] || e2e_fail "the player did not start"
  pid=$(cat "$E2E_HOME/player.pid")
  sleep "$seconds"
  echo "sound of $(du -b "$TMPDIR" | cut -f1) bytes: program peak $before -> $(peak "$E2E_PID") kB;" \
    "player peak $(peak "$pid") kB after $seconds s"
  kill "$pid"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  sleep 2
  xdotool windowfocus --sync "$E2E_WINDOW"
  e2e_keys Escape
  sleep 1
}
e2e_keys Home
play
e2e_keys Home Down
play

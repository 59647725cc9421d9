#!/bin/sh
# Browsing as a user meets it, in a real X window: two received voice messages wait in the message
# folder; F, N lists the unread; Enter plays the first in our media player, a window of its own
# that takes the focus, plays the sound through SDL's disk driver to the end and hands the focus
# back; the file becomes .LID; S saves the second one's sound under a name with ".MP3" added,
# byte for byte the MP3 that was sent; A deletes it after S.
#   browse_listen.sh <folimo> <sonareta>
. "$(dirname "$0")/e2e.sh"
program=$1
player=$2

e2e_start_x
e2e_home
export TECORA_AUDIO=instant
folder="$TECORA_ROOT/kalimu/folimos"
mkdir -p "$folder"
sox -n -r 22050 -c 1 "$E2E_HOME/sent.mp3" synth 2 sine 440 gain -6 || e2e_fail "sox made no MP3"
for who in Maria Pedro; do
  python3 - "$E2E_HOME/sent.mp3" "$folder/$who em 05-01-2026 - 09.05.REC" "$who" <<'PY' || e2e_fail "no message file"
import base64, sys
sound = base64.b64encode(open(sys.argv[1], "rb").read()).decode()
lines = ["Return-Path: <x@example.org>", "MIME-Version: 1.0", "X-Mailer: Folimo v.1.0",
         "From: %s <%s@example.org>" % (sys.argv[3], sys.argv[3].lower()), "To: eu@example.org",
         "Content-Type: multipart/mixed; boundary=4242", "", "--4242",
         "Content-Type: text/plain; charset=ISO-8859-1", "Content-Transfer-Encoding: quoted-printable",
         "", "Folimo de %s em 05/01/2026 - 09:05" % sys.argv[3], "Ol=E1, tudo bem?", "--4242",
         'Content-Type: audio/mpeg; name="folimo.mp3"', 'Content-Disposition: attachment; filename="folimo.mp3"',
         "Content-Transfer-Encoding: base64", ""]
lines += [sound[i:i + 64] for i in range(0, len(sound), 64)] + ["--4242--", "."]
open(sys.argv[2], "wb").write(("\r\n".join(lines) + "\r\n").encode("latin-1"))
PY
done

# The media program: our player, playing in real time through SDL's disk driver into a file
# (named like the suite's player, so it is handed the sender's name too).
mkdir -p "$E2E_HOME/player"
cat > "$E2E_HOME/player/sonareta" <<SH
#!/bin/sh
unset TECORA_AUDIO
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_HOME/played.raw" SONARETA_TRACE="$E2E_HOME/trace"
exec "$player" "\$@"
SH
chmod +x "$E2E_HOME/player/sonareta"
mkdir -p "$XDG_CONFIG_HOME/Tecora"
printf '[FOLIMO]\r\nTOCADOR=%s\r\n[TECORA]\r\nTEMPOESPERAPROGVOLTAR=0\r\n' "$E2E_HOME/player/sonareta" \
  > "$XDG_CONFIG_HOME/Tecora/Tecora.ini"

e2e_launch "$program"
e2e_wait_window "Folimo Kel Desconhecido"
main_window=$E2E_WINDOW
e2e_keys f n
sleep 1
screen=$(e2e_screen)
e2e_expect_line "$screen" "Maria em 05-01-2026 - 09.05.REC"
e2e_expect_line "$screen" "Pedro em 05-01-2026 - 09.05.REC"

# Enter on the first item; whichever it is, its sender is the player's title.
e2e_keys Return
player_seen=""
for _ in $(seq 150); do
  focused=$(xdotool getwindowfocus getwindowname 2>/dev/null)
  case "$focused" in "Sonareta - Folimo de "*) player_seen=$focused; break ;; esac
  sleep 0.1
done
[ -n "$player_seen" ] || e2e_fail "the player's window never had the focus"
sender=${player_seen#Sonareta - Folimo de }
for _ in $(seq 150); do
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main_window" ] && break
  sleep 0.1
done
[ "$(xdotool getwindowfocus)" = "$main_window" ] || e2e_fail "the focus did not come back to the program"
grep -q "^start 0.000" "$E2E_HOME/trace" || e2e_fail "the player did not start: $(cat "$E2E_HOME/trace")"
grep -q "^end 2\." "$E2E_HOME/trace" || e2e_fail "the sound did not play to its end: $(cat "$E2E_HOME/trace")"
# What SDL's disk driver took holds the whole sound (2 s of 16-bit mono at 22050 Hz).
[ "$(stat -c %s "$E2E_HOME/played.raw")" -ge 88200 ] || e2e_fail "less than 2 s of sound was played"
# Any key ends the note; the message is read now, and the unread list holds the other one.
sleep 1
e2e_keys x
sleep 1
[ -f "$folder/$sender em 05-01-2026 - 09.05.LID" ] || e2e_fail "the message heard did not become .LID"
e2e_keys s
sleep 1
e2e_type "copia do som"
e2e_keys Return
sleep 1
cmp -s "$folder/copia do som.MP3" "$E2E_HOME/sent.mp3" || e2e_fail "the saved sound is not the MP3 that was sent"
e2e_keys a
sleep 1
e2e_keys s
sleep 1
ls "$folder"/*.REC >/dev/null 2>&1 && e2e_fail "the other message was not deleted: $(ls "$folder")"
e2e_keys Escape Escape Escape s
e2e_expect_exit 0 30
echo "ok"

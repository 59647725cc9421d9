#!/bin/sh
# A new user's first messages, in a real X window, against the real SMTP server of the mail tests
# (aiosmtpd on loopback): the account configured with C; T to an address typed at the prompt with
# a two-line note, the prompt and the note read back through screen review; R with the
# microphone (SDL's disk capture driver reading a tone in real time), listened back, a note added. What the server received is read with Python's email package and
# the MP3 with sox. "Folimo enviado." is heard through the speaker (SDL's disk output): its
# recording, a marked sound placed in the program's sound folder, is played once per message.
. "$(dirname "$0")/e2e.sh"
program=$1
peers="$TECORA_SOURCE_DIR/tests/peers"
python=/usr/bin/python3  # the system's Python, which has the Debian modules (aiosmtpd)

e2e_start_x
e2e_home
folder="$TECORA_ROOT/kalimu/folimos"
mkdir -p "$folder" "$E2E_HOME/tmp" "$TECORA_ROOT/kalimu/som/folimo"
# Without a session folder the program keeps its temporary files in a folder of its own in the
# shared one.
unset XDG_RUNTIME_DIR
export TMPDIR="$E2E_HOME/tmp"
temporary="$TMPDIR/tecora-$(id -u)"

# The marked recording of "Folimo enviado.": 11025 Hz 8-bit mono bytes no voice makes.
"$python" - "$TECORA_ROOT/kalimu/som/folimo/FLENVIAD.wav" <<'PY'
import struct, sys
data = bytes(2 + (i * 37) % 251 for i in range(2205))
header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
    "<IHHIIHH", 16, 1, 1, 11025, 11025, 1, 8) + b"data" + struct.pack("<I", len(data))
open(sys.argv[1], "wb").write(header + data)
PY

# The microphone: ten seconds of a 440 Hz tone; the speaker: a file. The program closes its
# sound device when it has been idle a while, and the disk output starts its file afresh at each
# opening: it writes into a pipe instead, and everything played is kept in one file.
sox -n -r 22050 -b 16 -c 1 -e signed-integer -t raw "$E2E_HOME/microphone.raw" synth 10 sine 440 vol 0.3 \
  || e2e_fail "sox could not make the microphone's tone"
mkfifo "$E2E_HOME/speaker.pipe" || e2e_fail "no pipe for the speaker"
"$python" - "$E2E_HOME/speaker.pipe" "$E2E_HOME/speaker.raw" <<'PY' &
import sys
with open(sys.argv[2], "ab", buffering=0) as played:
    while True:
        with open(sys.argv[1], "rb", buffering=0) as pipe:
            while chunk := pipe.read(65536):
                played.write(chunk)
PY
speaker_pid=$!
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$E2E_HOME/microphone.raw" SDL_DISKAUDIOFILE="$E2E_HOME/speaker.pipe"

"$python" "$peers/smtp_peer.py" --dir "$E2E_HOME/delivered" --port-file "$E2E_HOME/smtp.port" &
smtp_pid=$!
trap 'e2e_stop $smtp_pid; e2e_stop $speaker_pid; e2e_cleanup' EXIT
for _ in $(seq 100); do
  [ -s "$E2E_HOME/smtp.port" ] && break
  kill -0 $smtp_pid 2>/dev/null || e2e_fail "the SMTP server did not start"
  sleep 0.1
done
port=$(cat "$E2E_HOME/smtp.port") || e2e_fail "the SMTP server did not listen within 10 s"

# Waits (30 s at most) until the program waits for a key with everything said, so that no key
# typed next can be dropped by a prompt still being made: over 0.6 s, the program's main thread
# (which also makes the built-in voice) stays blocked in the event wait without a time limit
# (the poll system call with timeout -1) and never wakes, while the speaker writes silence only
# or nothing at all (the program closes its idle sound device, after which its wait has no time
# limit). Where the thread's system call cannot be read (a kernel that restricts it), the window
# is 1.5 s, longer than any pause the program makes.
ready() {
  "$python" - "$E2E_HOME/speaker.raw" "$E2E_PID" <<'PY' || e2e_fail "the program did not wait for a key within 30 s"
import os, sys, time
speaker, pid = sys.argv[1], sys.argv[2]
main = "/proc/%s/task/%s/" % (pid, pid)

def waiting_for_events():
    try:
        with open(main + "syscall") as f:
            call = f.read().split()
    except PermissionError:
        return None
    return len(call) > 3 and call[0] == "7" and int(call[3], 16) & 0xFFFFFFFF == 0xFFFFFFFF

def wakes():
    with open(main + "status") as f:
        return sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)

def size():
    return os.path.getsize(speaker) if os.path.exists(speaker) else 0

window = 0.6 if waiting_for_events() is not None else 1.5
deadline = time.time() + 30
while time.time() < deadline:
    before, woke, start = waiting_for_events(), wakes(), size()
    time.sleep(window)
    after, end = waiting_for_events(), size()
    if before is False or after is False or wakes() != woke:
        continue
    if end == start:
        sys.exit(0)
    with open(speaker, "rb") as f:
        f.seek(start)
        written = f.read(end - start)
    if written.count(written[0]) == len(written) and written[0] in (0x00, 0x80):
        sys.exit(0)
sys.exit(1)
PY
}

# Waits (30 s at most) until the recording in the temporary folder holds the seconds of sound.
wait_recorded() {
  for _ in $(seq 300); do
    recording=$(ls "$temporary"/*.WAV 2>/dev/null | head -n 1)
    [ -n "$recording" ] && [ "$(stat -c %s "$recording")" -gt $((44 + $1 * 44100)) ] && return 0
    sleep 0.1
  done
  e2e_fail "the recording did not reach $1 s within 30 s: $(ls -l "$temporary")"
}

e2e_launch "$program"
e2e_wait_window "Folimo Kel Desconhecido"
ready

# C, C for the account, N to taking the sibling program's data; then the form's fields in order:
# name, address, login, POP3 server, port and security, SMTP server and port (Ctrl+Y clears the
# 25 it holds); Esc ends the form and Enter gives an empty password.
e2e_keys c
ready
e2e_keys c
ready
e2e_keys n
ready
e2e_type "Joao"
e2e_keys Return
e2e_type "joao@example.test"
e2e_keys Return Return Return Return Return
e2e_type "localhost"
e2e_keys Return ctrl+y
e2e_type "$port"
e2e_keys Return Escape
ready
e2e_keys Return
ready
ini="$XDG_CONFIG_HOME/Tecora/Tecora.ini"
grep -q "^PORTASMTP=$port" "$ini" || e2e_fail "the SMTP port was not configured: $(cat "$ini")"
grep -q "^SERVIDORSMTP=localhost" "$ini" || e2e_fail "the SMTP server was not configured: $(cat "$ini")"

# Waits (20 s at most) for the server to hold the numbered message.
wait_delivered() {
  for _ in $(seq 200); do
    [ -f "$E2E_HOME/delivered/$1.eml" ] && return 0
    sleep 0.1
  done
  e2e_fail "the server did not receive message $1; temporary files: $(ls "$temporary"); messages: $(ls "$folder")"
}

# T: the address typed, two lines, Esc confirmed with S, the sending confirmed with S.
e2e_keys t
ready
e2e_type "maria@example.test"
ready
screen=$(e2e_screen ready)
e2e_expect_line "$screen" "Informe o email do destinatário ou use as setas:"
e2e_expect_line "$screen" "maria@example.test"
e2e_keys Return
ready
e2e_type "Primeira linha da nota"
e2e_keys Return
ready
e2e_type "Segunda linha"
ready
screen=$(e2e_screen ready)
for line in "Digite o texto a enviar" "Ao final tecle ESC" "------------------------------------------------------------------------------" \
  "Primeira linha da nota" "Segunda linha"; do
  e2e_expect_line "$screen" "$line"
done
e2e_keys Escape
ready
e2e_keys s
ready
e2e_keys s
wait_delivered 001
ready

# R: Enter starts and Enter ends the recording; the recording is heard back (S); a note (S) is
# typed and ended with Esc; the sending is confirmed.
e2e_keys r
ready
e2e_type "Maria <maria@example.test>"
e2e_keys Return
ready
e2e_keys Return
wait_recorded 2
e2e_keys Return
ready
recording=$(ls "$temporary"/*.WAV 2>/dev/null | head -n 1)
[ -n "$recording" ] || e2e_fail "no recording waits to be heard back in $temporary"
[ -n "$(ls "$temporary"/*.MP3 2>/dev/null)" ] || e2e_fail "no MP3 was encoded along with the recording: $(ls "$temporary")"
# Nobody but the user may look into the folder or read what it holds.
[ "$(stat -c %a "$temporary")" = 700 ] || e2e_fail "the temporary folder is $(stat -c %a "$temporary")"
for file in "$temporary"/*; do
  [ "$(stat -c %a "$file")" = 600 ] || e2e_fail "$file is $(stat -c %a "$file")"
done
recorded_samples=$(( ($(stat -c %s "$recording") - 44) / 2 ))
e2e_keys s
ready
e2e_keys s
ready
e2e_type "Ouve isto"
ready
e2e_keys Escape
ready
e2e_keys s
ready
e2e_keys s
wait_delivered 002
ready

e2e_keys Escape
ready
e2e_keys s
e2e_expect_exit 0 30

"$python" "$peers/parse_message.py" "$E2E_HOME/delivered/001.eml" "$E2E_HOME/typed" || e2e_fail "message 1 cannot be parsed"
"$python" "$peers/parse_message.py" "$E2E_HOME/delivered/002.eml" "$E2E_HOME/spoken" || e2e_fail "message 2 cannot be parsed"
typed=$(tr -d '\r' < "$E2E_HOME/typed/text")
case "$typed" in
  "Folimo de Joao em "*"
Primeira linha da nota
Segunda linha") ;;
  *) e2e_fail "the typed message's text is: $typed" ;;
esac
[ ! -e "$E2E_HOME/typed/attachment" ] || e2e_fail "the typed message has an attachment"
spoken=$(tr -d '\r' < "$E2E_HOME/spoken/text")
case "$spoken" in
  "Folimo de Joao em "*"
Ouve isto") ;;
  *) e2e_fail "the spoken message's text is: $spoken" ;;
esac
grep -q "^attachment_name=folimo.mp3" "$E2E_HOME/spoken/headers" || e2e_fail "no folimo.mp3 in the spoken message"

# The MP3 as sox hears it: the recording's samples plus the encoder's delay (1105), within one
# frame (576 samples at 22050 Hz).
cp "$E2E_HOME/spoken/attachment" "$E2E_HOME/heard.mp3"
sox -q "$E2E_HOME/heard.mp3" -t raw -e signed -b 16 -c 1 -r 22050 "$E2E_HOME/heard.raw" || e2e_fail "sox cannot decode the MP3"
heard=$(( $(stat -c %s "$E2E_HOME/heard.raw") / 2 ))
difference=$(( heard - recorded_samples - 1105 ))
[ "$recorded_samples" -gt 22050 ] || e2e_fail "the recording holds only $recorded_samples samples"
[ "${difference#-}" -le 576 ] || e2e_fail "the MP3 holds $heard samples for a recording of $recorded_samples"

sent=$(ls "$folder" | grep -c '\.ENV$')
[ "$sent" -eq 2 ] || e2e_fail "the message folder holds $sent sent copies: $(ls "$folder")"
[ -z "$(ls -A "$temporary")" ] || e2e_fail "temporary files were left: $(ls "$temporary")"
for file in "$folder"/*.ENV; do
  [ "$(stat -c %a "$file")" = 600 ] || e2e_fail "the sent message $file is $(stat -c %a "$file")"
done

heard_sent=$("$python" - "$E2E_HOME/speaker.raw" <<'PY'
import sys
# Longer than half the recording, so that its bytes (which repeat every 251) hold it once.
marker = bytes(2 + (i * 37) % 251 for i in range(1500))
print(open(sys.argv[1], "rb").read().count(marker))
PY
)
[ "$heard_sent" -eq 2 ] || e2e_fail "\"Folimo enviado.\" was heard $heard_sent times, expected 2"
echo "ok"

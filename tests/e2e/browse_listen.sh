#!/bin/sh
# A new user's mail from start to end, in a real X window, against the real SMTP server (aiosmtpd)
# and POP3 server (Dovecot) of the mail tests on loopback: the account configured with C; a typed
# message (T) and a spoken one (R, the microphone being SDL's disk capture driver reading a tone)
# sent to the account's own address; what the SMTP server received put into the POP3 mailbox and
# fetched with M; Q shows the counts; F, N lists the two unread; Enter plays the spoken one in our
# media player (a window of its own that takes the focus, plays the sound through SDL's disk
# driver to its end and hands the focus back) and shows its note in the bottom five rows; the file
# becomes .LID; in the list of all messages R answers it with a typed reply, S saves its sound
# under a name with ".MP3" added (byte for byte the MP3 that was sent) and A deletes it after S.
#
# Everything the program says ends at once (TECORA_AUDIO=instant-output; the capture device stays
# SDL's). Each step waits until the program is idle (waiting for a key), and the screen is read
# back through screen review, so the test keeps its pace on a loaded machine.
#   browse_listen.sh <folimo> <sonareta>
. "$(dirname "$0")/e2e.sh"
program=$1
player=$2
peers="$TECORA_SOURCE_DIR/tests/peers"
python=/usr/bin/python3  # the system's Python, which has the Debian modules (aiosmtpd)

e2e_start_x
e2e_home
folder="$TECORA_ROOT/kalimu/folimos"
mkdir -p "$folder" "$E2E_HOME/tmp"
export TECORA_AUDIO=instant-output
sox -n -r 22050 -b 16 -c 1 -e signed-integer -t raw "$E2E_HOME/microphone.raw" synth 10 sine 440 vol 0.3 \
  || e2e_fail "sox could not make the microphone's tone"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$E2E_HOME/microphone.raw" SDL_DISKAUDIOFILE="$E2E_HOME/speaker.raw"

# The servers: SMTP, and POP3 for the login joao / segredo (certificates for its TLS listener).
sh "$peers/ca.sh" "$E2E_HOME/ca" || e2e_fail "no test certificates"
"$python" "$peers/smtp_peer.py" --dir "$E2E_HOME/delivered" --port-file "$E2E_HOME/smtp.port" &
smtp_pid=$!
"$python" "$peers/pop3_peer.py" start --dir "$E2E_HOME/pop3" --port-file "$E2E_HOME/pop3.port" \
  --cert "$E2E_HOME/ca/server.pem" --key "$E2E_HOME/ca/server.key" --login joao --password segredo &
pop3_pid=$!
trap 'e2e_stop $smtp_pid; e2e_stop $pop3_pid; e2e_cleanup' EXIT
for _ in $(seq 300); do
  [ -s "$E2E_HOME/smtp.port" ] && [ -s "$E2E_HOME/pop3.port" ] && break
  kill -0 $smtp_pid 2>/dev/null || e2e_fail "the SMTP server did not start"
  kill -0 $pop3_pid 2>/dev/null || e2e_fail "the POP3 server did not start"
  sleep 0.1
done
smtp_port=$(cat "$E2E_HOME/smtp.port") || e2e_fail "the SMTP server did not listen within 30 s"
pop3_port=$(cut -d' ' -f1 "$E2E_HOME/pop3.port") || e2e_fail "the POP3 server did not listen within 30 s"
# The program's temporary files, checked at the end: without a session folder, in a folder of
# its own in the shared one.
unset XDG_RUNTIME_DIR
export TMPDIR="$E2E_HOME/tmp"
temporary="$TMPDIR/tecora-$(id -u)"

# The media program: our player, playing in real time through SDL's disk driver into a file
# (named like the suite's player, so it is handed the sender's name too).
mkdir -p "$E2E_HOME/player" "$XDG_CONFIG_HOME/Tecora"
cat > "$E2E_HOME/player/sonareta" <<SH
#!/bin/sh
unset TECORA_AUDIO
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_HOME/played.raw" SONARETA_TRACE="$E2E_HOME/trace"
exec "$player" "\$@"
SH
chmod +x "$E2E_HOME/player/sonareta"
ini="$XDG_CONFIG_HOME/Tecora/Tecora.ini"
# No pause after the player hands the focus back (the note follows at once).
printf '[FOLIMO]\r\nTOCADOR=%s\r\n[TECORA]\r\nTEMPOESPERAPROGVOLTAR=0\r\n' "$E2E_HOME/player/sonareta" > "$ini"

# Waits (30 s at most) until the program waits for a key: for half a second its main thread sat
# in poll() (the wait for a window event; a timed pause is a sleep, not a wait), no thread of it
# ran and it used at most one tick of processor time.
settle() {
  "$python" - "$E2E_PID" <<'PY' || e2e_fail "the program did not come to rest within 30 s"
import os, platform, sys, time
pid = sys.argv[1]
# The numbers of poll, select, pselect6 and ppoll.
WAITS = {"x86_64": {"7", "23", "270", "271"}, "aarch64": {"72", "73"}}[platform.machine()]

def sample():
    ticks, busy = 0, False
    for task in os.listdir("/proc/%s/task" % pid):
        try:
            with open("/proc/%s/task/%s/stat" % (pid, task)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        busy = busy or fields[0] in "RD"
        ticks += int(fields[11]) + int(fields[12])
    with open("/proc/%s/syscall" % pid) as f:
        waiting = f.read().split()[0] in WAITS
    return ticks, busy or not waiting

deadline = time.time() + 30
quiet_since, first_ticks = None, 0
while time.time() < deadline:
    ticks, busy = sample()
    if busy or (quiet_since is not None and ticks - first_ticks > 1):
        quiet_since = None
    elif quiet_since is None:
        quiet_since, first_ticks = time.time(), ticks
    elif time.time() - quiet_since >= 0.5:
        sys.exit(0)
    time.sleep(0.05)
sys.exit(1)
PY
}

# Keys, each waited on; text typed into a field.
press() {
  for key in "$@"; do
    e2e_keys "$key"
    settle
  done
}
type_text() {
  e2e_type "$1"
  settle
}

# The screen through screen review (Ctrl+Alt+F9, copy, Esc) and the X clipboard.
read_screen() {
  printf '' | xclip -selection clipboard  # a review that did not run leaves nothing
  press ctrl+super+F9 ctrl+c Escape
  timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}

# Moves the cursor of the list on the screen to the item named (Home, then Down as often as the
# item stands below the first).
select_item() {
  press Home
  screen=$(read_screen)
  first=$(printf '%s\n' "$screen" | grep -nE '\.(REC|LID|ENV|CPR|MP3) *$' | head -n 1 | cut -d: -f1)
  line=$(printf '%s\n' "$screen" | grep -nF -- "$1" | head -n 1 | cut -d: -f1)
  [ -n "$first" ] && [ -n "$line" ] || e2e_fail "the list does not show \"$1\":
$screen"
  for _ in $(seq $((line - first))); do press Down; done
}

# Waits (30 s at most) for the SMTP server to hold the numbered message.
wait_delivered() {
  for _ in $(seq 300); do
    [ -f "$E2E_HOME/delivered/$1.eml" ] && return 0
    sleep 0.1
  done
  e2e_fail "the server did not receive message $1; messages: $(ls "$folder")"
}

# Waits (30 s at most) for a file to exist (or, with "!", to be gone).
wait_file() {
  for _ in $(seq 300); do
    if [ "$1" = "!" ]; then [ -e "$2" ] || return 0; else [ -e "$1" ] && return 0; fi
    sleep 0.1
  done
  e2e_fail "waited in vain for $*: the folder holds $(ls "$folder")"
}

e2e_launch "$program"
e2e_wait_window "Folimo Kel Desconhecido"
main_window=$E2E_WINDOW
settle

# C, C for the account, N to taking the sibling program's data; the form's fields in order: name,
# address, login, POP3 server, its port (Ctrl+Y clears the 110 it holds), its security (none),
# SMTP server and its port; Esc ends the form; then the password.
press c c n
type_text "Joao"
press Return
type_text "joao@example.test"
press Return
type_text "joao"
press Return
type_text "localhost"
press Return ctrl+y
type_text "$pop3_port"
press Return Return
type_text "localhost"
press Return ctrl+y
type_text "$smtp_port"
press Return Escape
type_text "segredo"
press Return
grep -q "^SERVIDORPOP3=localhost" "$ini" || e2e_fail "the POP3 server was not configured: $(cat "$ini")"
grep -q "^TOCADOR=" "$ini" || e2e_fail "configuring the account lost the media program: $(cat "$ini")"

# T to the account's own address: a line of text, Esc confirmed with S, the sending with S.
press t
type_text "joao@example.test"
press Return
type_text "Primeira linha da nota"
press Escape s s
wait_delivered 001
settle

# R to the account: Enter starts and Enter ends two seconds of recording; heard back (S); a note
# (S) typed and ended with Esc; the sending confirmed.
press r
type_text "Joao <joao@example.test>"
press Return
e2e_keys Return
sleep 2  # the length of the recording
press Return s s
type_text "Ouve isto"
press Escape s s
wait_delivered 002
settle
"$python" "$peers/parse_message.py" "$E2E_HOME/delivered/002.eml" "$E2E_HOME/spoken" || e2e_fail "message 2 cannot be parsed"
sent_mp3="$E2E_HOME/sent.mp3"  # sox knows an MP3 by its name
cp "$E2E_HOME/spoken/attachment" "$sent_mp3"
[ -s "$sent_mp3" ] || e2e_fail "the spoken message has no sound"

# What the SMTP server took goes into the account's mailbox; M fetches both, then a key ends it.
"$python" "$peers/pop3_peer.py" deliver --dir "$E2E_HOME/pop3" "$E2E_HOME/delivered/001.eml" \
  "$E2E_HOME/delivered/002.eml" || e2e_fail "the POP3 mailbox did not take the messages"
e2e_keys m
for _ in $(seq 300); do
  [ "$(ls "$folder" | grep -c '\.REC$')" -eq 2 ] && break
  sleep 0.1
done
[ "$(ls "$folder" | grep -c '\.REC$')" -eq 2 ] || e2e_fail "M did not fetch both messages: $(ls "$folder")"
press x  # the monitor looks for a key between its polls
left=$(find "$E2E_HOME/pop3/home/Maildir" -type f -path '*/new/*' -o -type f -path '*/cur/*' | wc -l)
[ "$left" -eq 0 ] || e2e_fail "M left $left messages on the server"
voice=$(grep -l "^Content-Type: audio/mpeg" "$folder"/*.REC | head -n 1)
[ -n "$voice" ] || e2e_fail "no fetched message holds a sound: $(ls "$folder")"
voice=$(basename "$voice" .REC)
typed=$(basename "$(grep -L "^Content-Type: audio/mpeg" "$folder"/*.REC | head -n 1)" .REC)

# Q: two unread, none pending, two sent, none read, four in all; Enter ends it.
press q
screen=$(read_screen)
for count in "Existem:" "2 folimos não lidos," "0 pendentes," "2 enviados," "0 lidos," "4 no total."; do
  e2e_expect_line "$screen" "$count"
done
press Return

# F, N: both unread are listed; the spoken one is chosen and Enter plays it.
press f n
screen=$(read_screen)
e2e_expect_line "$screen" "$voice.REC"
e2e_expect_line "$screen" "$typed.REC"
select_item "$voice.REC"
e2e_keys Return
player_seen=""
for _ in $(seq 300); do
  focused=$(xdotool getwindowfocus getwindowname 2>/dev/null)
  case "$focused" in "Sonareta - Folimo de Joao") player_seen=$focused; break ;; esac
  sleep 0.1
done
[ -n "$player_seen" ] || e2e_fail "the player's window never had the focus"
for _ in $(seq 300); do
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main_window" ] && break
  sleep 0.1
done
[ "$(xdotool getwindowfocus)" = "$main_window" ] || e2e_fail "the focus did not come back to the program"
settle
# The player played the whole sound: its trace ends at the sound's length, and SDL's disk driver
# took at least that many samples.
duration=$(soxi -D "$sent_mp3") || e2e_fail "sox cannot read the MP3 that was sent"
rate=$(soxi -r "$sent_mp3")
grep -q "^start 0.000" "$E2E_HOME/trace" || e2e_fail "the player did not start: $(cat "$E2E_HOME/trace")"
ended=$(sed -n 's/^end //p' "$E2E_HOME/trace")
[ -n "$ended" ] || e2e_fail "the sound did not play to its end: $(cat "$E2E_HOME/trace")"
awk -v a="$ended" -v b="$duration" 'BEGIN { d = a - b; exit !(d < 0.1 && d > -0.1) }' \
  || e2e_fail "the player ended at $ended s of a sound of $duration s"
played=$(stat -c %s "$E2E_HOME/played.raw")
awk -v p="$played" -v d="$duration" -v r="$rate" 'BEGIN { exit !(p >= 2 * d * r * 0.97) }' \
  || e2e_fail "only $played bytes were played of $duration s at $rate Hz"

# The note in the bottom five rows while the program waits for a key; the key makes it .LID.
screen=$(read_screen)
note=$(printf '%s\n' "$screen" | tail -n 5)
e2e_expect_line "$note" "Folimo de Joao em "
e2e_expect_line "$note" "Ouve isto"
press x
wait_file "$folder/$voice.LID"
[ -e "$folder/$voice.REC" ] && e2e_fail "the message heard is still unread"
[ "$(stat -c %a "$temporary")" = 700 ] || e2e_fail "the temporary folder is $(stat -c %a "$temporary")"
[ -z "$(ls -A "$temporary")" ] || e2e_fail "the sound played was left in $temporary: $(ls "$temporary")"

# In the list of all messages: R answers it with a typed reply, to the sender's address.
press Escape t
select_item "$voice.LID"
press r n
type_text "Recebi"
press Escape s s
wait_delivered 003
settle
grep -q '"rcpt_tos": \["joao@example.test"\]' "$E2E_HOME/delivered/003.json" \
  || e2e_fail "the reply went to $(cat "$E2E_HOME/delivered/003.json")"
"$python" "$peers/parse_message.py" "$E2E_HOME/delivered/003.eml" "$E2E_HOME/reply" || e2e_fail "the reply cannot be parsed"
grep -q "Recebi" "$E2E_HOME/reply/text" || e2e_fail "the reply's text is: $(cat "$E2E_HOME/reply/text")"

# S saves its sound under the name typed with ".MP3" added: the MP3 that was sent.
select_item "$voice.LID"
press s
type_text "copia do som"
press Return
wait_file "$folder/copia do som.MP3"
cmp -s "$folder/copia do som.MP3" "$sent_mp3" || e2e_fail "the saved sound is not the MP3 that was sent"

# A deletes it after S.
select_item "$voice.LID"
press a s
wait_file ! "$folder/$voice.LID"
[ -e "$folder/$typed.REC" ] || e2e_fail "the other message went too: $(ls "$folder")"

press Escape Escape Escape
e2e_keys s
e2e_expect_exit 0 30
echo "ok"

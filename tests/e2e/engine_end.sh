#!/bin/sh
# The program speaking through each speech engine ends cleanly, in a real X window: espeak-ng
# inside the program (kind 5) and the speech service, speech-dispatcher (kind 4, a daemon of the
# test's own with a private configuration and socket, sound to ALSA's null device). With Esc and
# S the program says goodbye, keeps its two-second pause and ends with status 0; asked to close
# (SIGTERM, which the window system turns into the same request as the close button) it ends
# with status 0 too. A service whose sound device cannot be opened never ends a text: the
# program then speaks with its own voice and ends the same way. The window is found by its title
# throughout: the engine's start leaves the process locale as it was. Prints the time from the
# confirming key (or the request) to the end for each case.
. "$(dirname "$0")/e2e.sh"
program=$1

SPEECHD_PID=""
SPEECHD_DIR=""
stop_service() {
  [ -n "$SPEECHD_PID" ] && e2e_stop "$SPEECHD_PID"
  [ -n "$SPEECHD_DIR" ] && rm -rf "$SPEECHD_DIR"
  SPEECHD_PID="" SPEECHD_DIR=""
}
trap 'stop_service; e2e_cleanup' EXIT

# A daemon for this run only, with the configuration the engine's own tests use, playing on the
# ALSA device named. The socket path must be short: the scratch home is too deep for one.
start_service() {
  SPEECHD_DIR=$(mktemp -d /tmp/folimo-speechd-XXXXXX)
  mkdir "$SPEECHD_DIR/modules"
  cp /etc/speech-dispatcher/modules/espeak-ng.conf "$SPEECHD_DIR/modules/"
  cat > "$SPEECHD_DIR/speechd.conf" <<CONF
LogLevel 2
LogDir "$SPEECHD_DIR"
AudioOutputMethod "alsa"
AudioALSADevice "$1"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "pt-BR"
CONF
  speech-dispatcher -s -t 0 -C "$SPEECHD_DIR" -S "$SPEECHD_DIR/socket" -P "$SPEECHD_DIR/pid" \
    </dev/null >"$SPEECHD_DIR/output" 2>&1 &
  SPEECHD_PID=$!
  for _ in $(seq 300); do
    [ -S "$SPEECHD_DIR/socket" ] && break
    kill -0 "$SPEECHD_PID" 2>/dev/null || e2e_fail "speech-dispatcher ended: $(cat "$SPEECHD_DIR/output")"
    sleep 0.1
  done
  [ -S "$SPEECHD_DIR/socket" ] || e2e_fail "speech-dispatcher made no socket within 30 s"
  export SPEECHD_ADDRESS="unix_socket:$SPEECHD_DIR/socket"
}

now() { date +%s.%N; }

e2e_start_x
# kind, voice number, the service's sound device, how the program is ended; a voice from 2 on
# has the speech service's voices listed on a thread of the engine's own
while read -r kind voice device ending; do
  e2e_home
  mkdir -p "$XDG_CONFIG_HOME/Tecora"
  printf '[TRADUTOR]\r\nSAPI=S\r\n[SERVFALA]\r\nTIPOSAPI=%s\r\nVOZ=%s\r\n' "$kind" "$voice" \
    > "$XDG_CONFIG_HOME/Tecora/Tecora.ini"
  [ "$kind" = 4 ] && start_service "$device"
  "$program" </dev/null 2>"$E2E_HOME/errors" &
  E2E_PID=$!
  # The start gives a service 10 s to say a blank before it speaks with its own voice.
  e2e_wait_window "Folimo Kel Desconhecido" 30
  e2e_wait_rest
  if [ "$ending" = confirm ]; then
    e2e_keys Escape
    e2e_wait_rest
    start=$(now)
    e2e_keys s
  else
    start=$(now)
    kill -TERM "$E2E_PID"
  fi
  e2e_expect_exit 0 60
  taken=$(echo "$(now) $start" | awk '{ print $1 - $2 }')
  [ ! -s "$E2E_HOME/errors" ] || e2e_fail "kind $kind voice $voice ($device), $ending: the program wrote: $(cat "$E2E_HOME/errors")"
  if [ "$ending" = confirm ]; then
    awk -v t="$taken" 'BEGIN { exit !(t >= 2) }' ||
      e2e_fail "kind $kind voice $voice ($device) ended $(printf '%.1f' "$taken") s after S, before the goodbye's two-second pause was over"
  fi
  echo "kind $kind voice $voice ($device), $ending: exit status 0, $(printf '%.1f' "$taken") s after the key or request"
  stop_service
done <<TABLE
5 1 - confirm
4 1 null confirm
4 3 null confirm
4 1 no-such-device confirm
5 1 - close
4 3 null close
TABLE
echo "ok"

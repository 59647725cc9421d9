# Shared by the end-to-end scripts (sourced): a real X server (Xvfb) on a free display, a fresh
# home for the program, keys typed with xdotool as a person types them, and checks with clear
# messages. Every failure ends the script with status 1; the X server always goes away.
#
#   . "$(dirname "$0")/e2e.sh"
#   e2e_start_x
#   e2e_home                      # TECORA_ROOT, XDG_CONFIG_HOME ... under $TECORA_TEST_SCRATCH
#   e2e_launch "$FOLIMO_BIN"      # runs in the background; $E2E_PID
#   e2e_wait_window "Folimo Kel"  # $E2E_WINDOW, focused
#   (e2e_start_program "$FOLIMO_BIN" does the four lines above for the program's main menu)
#   e2e_keys F1 Escape s          # xdotool key names, one key press each
#   e2e_type "é"                  # text, typed through a remapped keycode when needed
#   e2e_expect_exit 0

set -u

E2E_XPID=""
E2E_PID=""
E2E_WINDOW=""

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Ends a process: asked first, forced after two seconds (a program that no longer pumps its
# window never sees the request).
e2e_stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 20); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

e2e_cleanup() {
  [ -n "$E2E_PID" ] && e2e_stop "$E2E_PID"
  [ -n "$E2E_XPID" ] && e2e_stop "$E2E_XPID"
}
trap e2e_cleanup EXIT
trap "exit 1" INT TERM

# Starts Xvfb on a display number of its own choosing (-displayfd), so that tests running at the
# same time never share a server.
e2e_start_x() {
  command -v Xvfb >/dev/null || e2e_fail "Xvfb is not installed (scripts/setup installs it)"
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  E2E_XPID=$!
  for _ in $(seq 100); do
    n=$(cat "$number_file")
    if [ -n "$n" ] && DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1; then
      rm -f "$number_file"
      export DISPLAY=":$n"
      return 0
    fi
    kill -0 "$E2E_XPID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  e2e_fail "no X server could be started"
}

# A fresh home for the program; nothing of the real home is read or written.
e2e_home() {
  [ -n "${TECORA_TEST_SCRATCH:-}" ] || e2e_fail "TECORA_TEST_SCRATCH is not set (run through ctest)"
  E2E_HOME="$TECORA_TEST_SCRATCH/e2e.$(basename "$0" .sh).$$"
  rm -rf "$E2E_HOME"
  mkdir -p "$E2E_HOME/root" "$E2E_HOME/config" "$E2E_HOME/data" "$E2E_HOME/system"
  export HOME="$E2E_HOME" TECORA_ROOT="$E2E_HOME/root" XDG_CONFIG_HOME="$E2E_HOME/config"
  export XDG_DATA_HOME="$E2E_HOME/data" TECORA_SYSDIR="$E2E_HOME/system"
  # A real window on the X server; sound goes nowhere.
  export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
}

e2e_launch() {
  [ -x "$1" ] || e2e_fail "program $1 does not exist"
  "$@" &
  E2E_PID=$!
}

# The program as a new user starts it, with a fresh X server and home, and its main menu's
# window focused. Every prompt drops the keys typed ahead of it, as a user waits for the beep:
# with sound that ends at once, each key a test types finds its prompt waiting.
e2e_start_program() {
  e2e_start_x
  e2e_home
  export TECORA_AUDIO=instant
  e2e_launch "$1"
  e2e_wait_window "Folimo Kel Desconhecido"
}

# Waits (the seconds given, 10 by default) for a window whose title contains the text, and gives
# it the focus.
e2e_wait_window() {
  for _ in $(seq $(( ${2:-10} * 10 ))); do
    E2E_WINDOW=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$E2E_WINDOW" ]; then
      xdotool windowfocus --sync "$E2E_WINDOW" 2>/dev/null || xdotool windowfocus "$E2E_WINDOW"
      sleep 0.2
      return 0
    fi
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended before its window \"$1\" showed"
    sleep 0.1
  done
  e2e_fail "no window titled \"$1\" within ${2:-10} s"
}

# Waits (30 s at most) until the program waits for a key with everything said, so that no key
# typed next is dropped by a prompt still being made: over 0.6 s its main thread stays blocked in
# the event wait without a time limit (poll with timeout -1) and never wakes. Speaking, the
# program waits with a time limit or is woken by the voice.
e2e_wait_rest() {
  task=/proc/$E2E_PID/task/$E2E_PID
  e2e_main_waits() {
    set -- $(cat "$task/syscall" 2>/dev/null)
    [ "${1:-}" = 7 ] && case "${4:-}" in *ffffffff) true ;; *) false ;; esac
  }
  e2e_main_wakes() { awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status" 2>/dev/null; }
  end=$(( $(date +%s) + 30 ))
  while [ "$(date +%s)" -lt "$end" ]; do
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended while it was to wait for a key"
    woke=$(e2e_main_wakes)
    # Longer than one sound block plays (8192 bytes of the recordings' 11025 Hz 8-bit sound take
    # 0.74 s): while a prompt plays, the main thread waits that long for each block's end, and
    # a key typed then would be dropped with the header's typed-ahead keys.
    if e2e_main_waits; then
      sleep 1
      e2e_main_waits && [ "$(e2e_main_wakes)" = "$woke" ] && return 0
    else
      sleep 0.1
    fi
  done
  e2e_fail "the program did not wait for a key within 30 s"
}

e2e_title() { xdotool getwindowname "$E2E_WINDOW"; }

e2e_expect_title() {
  title=$(e2e_title)
  [ "$title" = "$1" ] || e2e_fail "window title is \"$title\", expected \"$1\""
}

# The window's client size in pixels, as "width height".
e2e_window_size() {
  xdotool getwindowgeometry "$E2E_WINDOW" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'
}

e2e_keys() {
  for key in "$@"; do
    xdotool key --clearmodifiers --delay 60 "$key"
    sleep 0.05
  done
}

e2e_type() {
  xdotool type --delay 80 "$1"
  sleep 0.1
}

# Waits (timeout s, default 10) for the program to end and checks its exit status.
e2e_expect_exit() {
  expected=$1
  limit=$(( ${2:-10} * 10 ))
  i=0
  while kill -0 "$E2E_PID" 2>/dev/null; do
    i=$((i + 1))
    [ $i -le "$limit" ] || e2e_fail "the program did not end within ${2:-10} s"
    sleep 0.1
  done
  wait "$E2E_PID"
  status=$?
  E2E_PID=""
  [ "$status" -eq "$expected" ] || e2e_fail "exit status $status, expected $expected"
}

# The screen as text, 25 lines of 80 characters (UTF-8), read the way a user copies it: screen
# review (Ctrl+Super+F9), Ctrl+C, Esc, then the X clipboard. Works wherever the review is
# reachable: the line editor, popup menus, data-entry forms and lists. The optional argument is
# the command that waits after each key (default: 0.4 s).
e2e_screen() {
  command -v xclip >/dev/null || e2e_fail "xclip is not installed (scripts/setup installs it)"
  pause=${1:-"sleep 0.4"}
  e2e_keys ctrl+super+F9
  $pause
  e2e_keys ctrl+c
  $pause
  e2e_keys Escape
  $pause
  timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}

# Fails unless the screen text (from e2e_screen) holds the text.
e2e_expect_line() {
  printf '%s\n' "$1" | grep -qF -- "$2" || e2e_fail "the screen does not show \"$2\"; it shows:
$1"
}

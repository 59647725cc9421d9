#!/bin/sh
# How often the program wakes while it waits at the main menu, in a real X window (Xvfb): the
# program is started with a fresh home, given time to greet the user and settle, then every
# thread's context switches (voluntary: it slept and was woken; involuntary: it was preempted)
# are counted over the measured seconds. A program that sleeps until a key comes counts none
# on its main thread.
#   bench/idle_wakeups.sh build/bin/folimo [seconds, default 60] [settle seconds, default 15]
# SDL_AUDIODRIVER is kept when set (default: dummy, which plays at the pace of a real device).
set -eu
program=$(realpath "$1")
seconds=${2:-60}
settle=${3:-15}
work=$(mktemp -d)
xpid=""
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
sleep 1
mkdir -p "$work/root" "$work/config" "$work/data" "$work/system"
export DISPLAY=":$(cat "$work/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export HOME="$work" TECORA_ROOT="$work/root" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export TECORA_SYSDIR="$work/system"
"$program" >/dev/null 2>&1 &
pid=$!
sleep "$settle"
kill -0 "$pid" || { echo "the program ended before the measurement" >&2; exit 1; }
# Prints "tid name voluntary involuntary" for every thread.
switches() {
  for task in /proc/"$pid"/task/*; do
    printf '%s %s %s %s\n' "$(basename "$task")" "$(tr ' ' _ < "$task/comm")" \
      "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status")" \
      "$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$task/status")"
  done
}
switches > "$work/before"
sleep "$seconds"
switches > "$work/after"
echo "context switches in $seconds s at the main menu (thread: voluntary + involuntary)"
awk -v main="$pid" 'NR == FNR { v[$1] = $3; n[$1] = $4; next }
  { dv = $3 - ($1 in v ? v[$1] : 0); dn = $4 - ($1 in n ? n[$1] : 0)
    printf "  %-8s %-16s %7d + %d%s\n", $1, $2, dv, dn, ($1 == main ? "  (main thread)" : "")
    tv += dv; tn += dn }
  END { printf "  total                     %7d + %d\n", tv, tn }' "$work/before" "$work/after"

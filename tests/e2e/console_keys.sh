#!/bin/sh
# The console in a real X window: its title and size, keys typed with xdotool (an accented
# letter, Ctrl+Super+F1 for Ctrl+Alt+F1, Ctrl+letter, function and cursor keys, Alt+letter that
# types nothing) arrive as the PC console's codes, and Esc ends the program with status 0.
. "$(dirname "$0")/e2e.sh"
probe=$1

e2e_start_x
e2e_home
export PROBE_OUT="$E2E_HOME/keys.txt"
e2e_launch "$probe"
e2e_wait_window "Console probe"
e2e_expect_title "Console probe"
set -- $(e2e_window_size)
[ "$1" -gt 0 ] && [ "$2" -gt 0 ] || e2e_fail "window has no size"

e2e_type "aé"
e2e_keys ctrl+super+F1 ctrl+b F1 Up shift+Insert ctrl+Return alt+x Escape
e2e_expect_exit 0

expected="97
233
0 94
2
0 59
0 72
0 254
10
27"
actual=$(cat "$PROBE_OUT" 2>/dev/null)
[ "$actual" = "$expected" ] || e2e_fail "keys recorded:
$actual
expected:
$expected"
echo "ok"

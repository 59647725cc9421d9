#!/bin/sh
# The console in a real X window: its title and size, keys typed with xdotool (an accented
# letter, Ctrl+Super+F1 for Ctrl+Alt+F1, Ctrl+letter, function and cursor keys, Alt+letter that
# types nothing) arrive as the PC console's codes; the clipboard carries text both ways (UTF-8 with
# CR LF outside, Windows-1252 inside); Esc ends the program with status 0.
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
e2e_keys ctrl+super+F1 ctrl+b F1 Up shift+Insert ctrl+Return alt+x
# The clipboard: what the console copies is UTF-8 with its CR LF for other programs, and what
# they copy comes in as Windows-1252.
e2e_keys F2
sleep 0.3
copied=$(xclip -o -selection clipboard | od -An -tx1 | tr -d ' \n')
[ "$copied" = "61c3a7c3a36f0d0a66696d" ] || e2e_fail "clipboard holds $copied"
printf 'ol\303\241\r\nx' | xclip -i -selection clipboard
e2e_keys F3
e2e_keys Escape
e2e_expect_exit 0

expected="97
233
0 94
2
0 59
0 72
0 254
10
0 60
paste:6f6ce10d0a78
27"
actual=$(cat "$PROBE_OUT" 2>/dev/null)
[ "$actual" = "$expected" ] || e2e_fail "keys recorded:
$actual
expected:
$expected"
echo "ok"

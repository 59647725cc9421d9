#!/bin/sh
# The program as a new user meets it, in a real X window: the main menu's window is titled
# "Folimo Kel Desconhecido" and sized to the 80 x 25 grid; F1 lists the options; invalid keys
# (a letter, an accented letter, Ctrl+Super+F1) are answered and the menu goes on; Esc then N
# returns to the menu; Esc then S ends the program with exit status 0.
. "$(dirname "$0")/e2e.sh"
program=$1

e2e_start_program "$program"
e2e_expect_title "Folimo Kel Desconhecido"
set -- $(e2e_window_size)
# Xvfb's 1280 x 800 screen gives 16 x 31-pixel cells: 80 x 25 of them fit.
[ "$1" -eq 1280 ] && [ "$2" -eq 775 ] || e2e_fail "window is $1 x $2 pixels, expected 1280 x 775"

e2e_keys F1
sleep 1
e2e_type "xé"
e2e_keys ctrl+super+F1 Escape n
sleep 1
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended before the confirmed Esc"
e2e_expect_title "Folimo Kel Desconhecido"
e2e_keys Escape s
e2e_expect_exit 0 30
echo "ok"

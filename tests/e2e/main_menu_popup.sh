#!/bin/sh
# The main menu's options as a popup, as a new user meets them in a real X window: the Down
# arrow at "Opção de folimo: " opens the seven options (read back through screen review and the
# X clipboard); Esc closes it and the menu asks again without an error; End and Enter take the
# last option (Esc) as if typed, which asks to confirm the end; S ends with exit status 0.
. "$(dirname "$0")/e2e.sh"
program=$1

e2e_start_program "$program"
sleep 1

e2e_keys Down
sleep 0.5
screen=$(e2e_screen)
for option in "R - enviar um folimo falado" "T - enviar um folimo textual" "F - folhear folimos" \
              "M - monitorar folimos" "Q - mostra quantos folimos" "C - configurações" "ESC - terminar"; do
  e2e_expect_line "$screen" "$option"
done
[ "$(printf '%s\n' "$screen" | wc -l)" -eq 25 ] || e2e_fail "the copied screen does not have 25 lines"

e2e_keys Escape
sleep 1
e2e_keys Up
sleep 0.5
screen=$(e2e_screen)
e2e_expect_line "$screen" "Opção de folimo:"
printf '%s\n' "$screen" | grep -qF "Opção inválida" && e2e_fail "closing the popup was answered as an invalid key"
e2e_expect_line "$screen" "ESC - terminar"

e2e_keys End Return
sleep 1
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended before the end was confirmed"
e2e_keys s
e2e_expect_exit 0 30
echo "ok"

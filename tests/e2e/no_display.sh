#!/bin/sh
# Started where no display can be reached, the program says why on its error output and ends
# with status 1, instead of speaking to a window that is not there and waiting for keys forever.
. "$(dirname "$0")/e2e.sh"
program=$1

e2e_home
export SDL_VIDEODRIVER=x11 DISPLAY=:e2e-no-such-display TECORA_AUDIO=instant
"$program" 2>"$E2E_HOME/errors" &
E2E_PID=$!
e2e_expect_exit 1 20
grep -q "janela" "$E2E_HOME/errors" || e2e_fail "no reason given: $(cat "$E2E_HOME/errors")"
echo "ok"

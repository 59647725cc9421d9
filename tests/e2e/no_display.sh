#!/bin/sh
# Started where no display can be reached, the program says why on its error output and ends
# with status 1, instead of speaking to a window that is not there and waiting for keys forever.
# First with the X11 driver asked for by name, then as a user starts it, letting SDL choose.
. "$(dirname "$0")/e2e.sh"
program=$1

e2e_home
export DISPLAY=:e2e-no-such-display TECORA_AUDIO=instant
unset WAYLAND_DISPLAY
for driver in x11 ""; do
  if [ -n "$driver" ]; then export SDL_VIDEODRIVER=$driver; else unset SDL_VIDEODRIVER; fi
  "$program" 2>"$E2E_HOME/errors" &
  E2E_PID=$!
  e2e_expect_exit 1 20
  grep -q "janela" "$E2E_HOME/errors" || e2e_fail "no reason given: $(cat "$E2E_HOME/errors")"
done
echo "ok"

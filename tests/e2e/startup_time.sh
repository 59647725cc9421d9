#!/bin/sh
# Measures process start to the first painted frame of the program's first screen in a real X
# window: the time from launch to the last frame shown before the program sits waiting for a key
# (it is then idle for a second), over several runs; prints each and the median in ms.
#   tests/e2e/startup_time.sh build/bin/folimo build/tests/e2e/libframe_clock.so [runs] [voice]
# Without "voice" as the fourth argument the voice takes no time: sound goes to the instant
# device and the pauses made at punctuation are set to 0 ms. With it, every spoken text before
# the menu is played in real time on SDL's silent device.
. "$(dirname "$0")/e2e.sh"
program=$1
clock=$2
runs=${3:-9}
TECORA_TEST_SCRATCH=${TECORA_TEST_SCRATCH:-/tmp}
e2e_start_x
e2e_home
if [ "${4:-}" != voice ]; then
  export TECORA_AUDIO=instant
  mkdir -p "$XDG_CONFIG_HOME/Tecora"
  printf '[SINTETIZADOR]\r\nPAUSAPONTO3=0\r\nPAUSAVIRG3=0\r\nPAUSADOISPONTOS3=0\r\n' >"$XDG_CONFIG_HOME/Tecora/Tecora.ini"
fi
times=""
for run in $(seq "$runs"); do
  out="$E2E_HOME/frames.$run"
  start=$(date +%s%N)
  FRAME_CLOCK_OUT="$out" LD_PRELOAD="$clock" "$program" &
  E2E_PID=$!
  sleep 2
  stop=$(date +%s%N)
  kill "$E2E_PID" 2>/dev/null
  wait "$E2E_PID" 2>/dev/null
  E2E_PID=""
  [ -s "$out" ] || e2e_fail "run $run showed no frame"
  first=$(head -n 1 "$out")
  last=$(awk -v stop="$stop" '$1 < stop' "$out" | tail -n 1)
  echo "run $run: first frame $(( (first - start) / 1000000 )) ms, menu complete $(( (last - start) / 1000000 )) ms"
  times="$times $(( (last - start) / 1000000 ))"
done
echo "median: $(echo $times | tr ' ' '\n' | sort -n | sed -n "$(( (runs + 1) / 2 ))p") ms"

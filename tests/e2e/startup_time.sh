#!/bin/sh
# Measures process start to the first painted frame of the program's first screen in a real X
# window: the time from launch to the last frame shown before the program sits waiting for a key
# (it is then idle for a second), over several runs; prints each and the median in ms.
#   tests/e2e/startup_time.sh build/bin/folimo build/tests/e2e/libframe_clock.so [runs]
. "$(dirname "$0")/e2e.sh"
program=$1
clock=$2
runs=${3:-9}
TECORA_TEST_SCRATCH=${TECORA_TEST_SCRATCH:-/tmp}
e2e_start_x
e2e_home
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
  last=$(awk -v stop="$stop" '$1 < stop' "$out" | tail -n 1)
  ms=$(( (last - start) / 1000000 ))
  echo "run $run: $ms ms"
  times="$times $ms"
done
echo "median: $(echo $times | tr ' ' '\n' | sort -n | sed -n "$(( (runs + 1) / 2 ))p") ms"

#!/bin/sh
# The media player's start: from launching sonareta on a 4 MB MP3 under Xvfb until it has spoken
# its announcement and handed the first block of the sound to the device ("start" in its trace;
# the instant sound device plays at once). An upper bound of the time from the player's launch to
# its first sound. Prints each run and the median.
#   bench/player_start.sh build/bin/sonareta [runs]
set -eu
player=$1
runs=${2:-9}
work=$(mktemp -d)
trap 'kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
sleep 1
export DISPLAY=":$(cat "$work/display")" TECORA_AUDIO=instant SDL_AUDIODRIVER=dummy
export TECORA_ROOT="$work" XDG_CONFIG_HOME="$work" TECORA_SYSDIR="$work" XDG_DATA_HOME="$work"
# 10 minutes at 56 kbit/s: about 4 MB.
sox -n -r 22050 -c 1 -C 56 "$work/big.mp3" synth ${SECONDS_OF_SOUND:-600} sine 440 gain -6
ls -l "$work/big.mp3" | awk '{print "MP3 bytes:", $5}'
times=""
for i in $(seq "$runs"); do
  rm -f "$work/trace"
  start=$(date +%s%N)
  SONARETA_TRACE="$work/trace" "$player" "$work/big.mp3" Maria >/dev/null 2>&1 &
  pid=$!
  until grep -q '^start' "$work/trace" 2>/dev/null; do sleep 0.002; done
  end=$(date +%s%N)
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  ms=$(( (end - start) / 1000000 ))
  echo "run $i: $ms ms"
  times="$times $ms"
done
echo "median: $(echo $times | tr ' ' '\n' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') ms"

#!/bin/sh
# The media player's start on a 4 MB MP3 under Xvfb, two figures per run:
#   sound  from launching sonareta to its first sound (the announcement "Folimo de Maria, ..."),
#          the first sample that is not silence reaching SDL's disk audio driver (whose file is
#          written a buffer at a time, so this is an upper bound);
#   start  from launching it to "start" in its trace: the announcement said to its end and the
#          first block of the message's sound handed to the device.
# Prints each run and the medians.
#   bench/player_start.sh build/bin/sonareta [runs]
set -eu
player=$1
runs=${2:-9}
work=$(mktemp -d)
trap 'kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
sleep 1
export DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw"
export TECORA_ROOT="$work" XDG_CONFIG_HOME="$work" TECORA_SYSDIR="$work" XDG_DATA_HOME="$work"
# 10 minutes at 56 kbit/s: about 4 MB.
sox -n -r 22050 -c 1 -C 56 "$work/big.mp3" synth ${SECONDS_OF_SOUND:-600} sine 440 gain -6
ls -l "$work/big.mp3" | awk '{print "MP3 bytes:", $5}'
python3 - "$player" "$work" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
player, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
played, trace = os.path.join(work, "played.raw"), os.path.join(work, "trace")
sounds, starts = [], []
for run in range(1, runs + 1):
    for name in (played, trace):
        if os.path.exists(name):
            os.remove(name)
    began = time.monotonic()
    process = subprocess.Popen([player, os.path.join(work, "big.mp3"), "Maria"],
                               env=dict(os.environ, SONARETA_TRACE=trace),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sound = start = None
    seen = 0
    while start is None and time.monotonic() - began < 30:
        if sound is None and os.path.exists(played):
            with open(played, "rb") as f:
                f.seek(seen)
                chunk = f.read()
            if any(b not in (0x00, 0x80, 0xFF) for b in chunk):
                sound = time.monotonic() - began
            seen += len(chunk)
        if os.path.exists(trace) and open(trace).read().startswith("start"):
            start = time.monotonic() - began
        time.sleep(0.001)
    process.kill()
    process.wait()
    if sound is None or start is None:
        sys.exit("run %d: the player made no sound or never started" % run)
    sounds.append(sound * 1000)
    starts.append(start * 1000)
    print("run %d: sound %.0f ms, start %.0f ms" % (run, sounds[-1], starts[-1]))
print("median: sound %.0f ms, start %.0f ms" % (statistics.median(sounds), statistics.median(starts)))
PY

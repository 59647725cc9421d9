#!/bin/sh
# The media player's start on a 4 MB MP3 under Xvfb, three figures per run:
#   sound  from launching sonareta to its first sound (the announcement "Folimo de Maria, ..."),
#          the first sample that is not silence reaching SDL's disk audio driver's file. The
#          driver writes through a 4 KB stdio buffer, so this is an upper bound: at the voice's
#          8-bit 11 kHz a buffer holds ~0.35 s;
#   device the same sample's time at the device: the driver produces its bytes at a steady pace
#          (a period, then a sleep of its length), measured between the first two buffers, so
#          the sample was handed over (buffer's arrival - bytes after it / pace) after launch;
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
sounds, devices, starts = [], [], []
for run in range(1, runs + 1):
    for name in (played, trace):
        if os.path.exists(name):
            os.remove(name)
    began = time.monotonic()
    process = subprocess.Popen([player, os.path.join(work, "big.mp3"), "Maria"],
                               env=dict(os.environ, SONARETA_TRACE=trace),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sound = start = device = None
    seen = 0
    first = None  # (arrival, file size) of the buffer that held the first sound, its offset
    while start is None and time.monotonic() - began < 30:
        if device is None and os.path.exists(played):
            with open(played, "rb") as f:
                f.seek(seen)
                chunk = f.read()
            now = time.monotonic() - began
            if chunk and sound is not None:
                arrival, size, offset = first
                pace = (seen + len(chunk) - size) / (now - arrival)  # bytes per second
                device = arrival - (size - offset) / pace
            elif sound is None:
                loud = [i for i, b in enumerate(chunk) if b not in (0x00, 0x80, 0xFF)]
                if loud:
                    sound = now
                    first = (now, seen + len(chunk), seen + loud[0])
            seen += len(chunk)
        if os.path.exists(trace) and open(trace).read().startswith("start"):
            start = time.monotonic() - began
        time.sleep(0.001)
    process.kill()
    process.wait()
    if sound is None or device is None or start is None:
        sys.exit("run %d: the player made no sound or never started" % run)
    sounds.append(sound * 1000)
    devices.append(device * 1000)
    starts.append(start * 1000)
    print("run %d: sound %.0f ms, device %.0f ms, start %.0f ms" % (run, sounds[-1], devices[-1], starts[-1]))
print("median: sound %.0f ms, device %.0f ms, start %.0f ms" %
      (statistics.median(sounds), statistics.median(devices), statistics.median(starts)))
PY

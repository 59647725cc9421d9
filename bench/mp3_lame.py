#!/usr/bin/env python3
"""MP3 encoding beside the lame command line: bench_mp3's repetitions of our encoder
(Mp3EncodeRecording) and of

  lame --quiet -b 56 --cbr -m m -q 2 -c -t --noreplaygain RECORDING.wav OUT.mp3

(LameCommandLine: the same 10-minute recording, the same settings), run with Google Benchmark's
random interleaving so that both see the same load; the n-th run of each makes the n-th pair.
bench_mp3 is run again until there are BENCH_PAIRS pairs (default 9).
  bench/mp3_lame.py BUILD_DIR"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchpairs  # noqa: E402

OURS, PEER = "Mp3EncodeRecording", "LameCommandLine"


def runs_of(program, pairs):
    out = subprocess.run([program, "--benchmark_filter=^(%s|%s)(/|$)" % (OURS, PEER),
                          "--benchmark_repetitions=%d" % pairs, "--benchmark_enable_random_interleaving=true",
                          "--benchmark_format=json"], capture_output=True, check=True).stdout
    found = {OURS: [], PEER: []}
    for run in json.loads(out)["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        if run.get("error_occurred"):
            sys.exit("mp3_lame: %s failed: %s" % (run["name"], run.get("error_message")))
        base = run.get("run_name", run["name"]).split("/")[0]
        if base in found:
            found[base].append(run["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[run["time_unit"]])
    return found


def main():
    program = os.path.join(os.path.abspath(sys.argv[1]), "bin", "bench_mp3")
    pairs = int(os.environ.get("BENCH_PAIRS", "9"))
    if not os.path.exists(program):
        sys.exit("mp3_lame: %s is missing (build it first)" % program)
    print("PEER mp3 lame --quiet -b 56 --cbr -m m -q 2 -c -t --noreplaygain RECORDING.wav OUT.mp3")
    ours, peer = [], []
    while min(len(ours), len(peer)) < pairs:
        found = runs_of(program, pairs)
        if not found[OURS] or not found[PEER]:
            sys.exit("mp3_lame: bench_mp3 has no %s or %s" % (OURS, PEER))
        ours += found[OURS]
        peer += found[PEER]
    print(benchpairs.result_line("mp3_10min", ours[:pairs], peer[:pairs]))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Times our command and a peer's, each as a whole process, in interleaved pairs (ours, peer,
ours, peer, ...) after one untimed warm-up of each, so that both see the same load of a shared
machine. An optional preparation runs untimed before every run of either (to refill a mailbox,
say). Prints every pair and then one line:

  RESULT <name> ours_median_ms=<x> peer_median_ms=<y> ours_spread_ms=<a> peer_spread_ms=<b> pairs=<n> ratio_median=<r>

where spread is the maximum minus the minimum and ratio_median the median of ours/peer taken
pair by pair. Ends with status 1 when any run failed.

  pairs.py NAME PAIRS --ours 'COMMAND' --peer 'COMMAND' [--prepare 'SHELL COMMAND']
"""
import argparse
import shlex
import statistics
import subprocess
import sys
import time


def timed(command, prepare):
    if prepare:
        subprocess.run(prepare, shell=True, check=True)
    began = time.monotonic()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = (time.monotonic() - began) * 1000
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (command[0], done.returncode, done.stderr.decode(errors="replace")))
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("name")
    parser.add_argument("pairs", type=int)
    parser.add_argument("--ours", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--prepare")
    args = parser.parse_args()
    ours, peer = shlex.split(args.ours), shlex.split(args.peer)
    timed(ours, args.prepare)
    timed(peer, args.prepare)
    mine, theirs = [], []
    for n in range(1, args.pairs + 1):
        mine.append(timed(ours, args.prepare))
        theirs.append(timed(peer, args.prepare))
        print("%s pair %d: ours %.1f ms, peer %.1f ms" % (args.name, n, mine[-1], theirs[-1]), flush=True)
    ratio = statistics.median(a / b for a, b in zip(mine, theirs))
    print("RESULT %s ours_median_ms=%.1f peer_median_ms=%.1f ours_spread_ms=%.1f peer_spread_ms=%.1f "
          "pairs=%d ratio_median=%.2f" % (args.name, statistics.median(mine), statistics.median(theirs),
                                         max(mine) - min(mine), max(theirs) - min(theirs), args.pairs, ratio))


if __name__ == "__main__":
    main()

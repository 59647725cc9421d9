"""Shared by the side-by-side benchmarks: runs our measurement and its peer's in turn (ours, peer,
ours, peer ...), so that both see the same load of a shared machine, and prints the one line that
bench/compare reads:

  RESULT <name> ours_median_ms=<x> peer_median_ms=<y> ours_spread_ms=<a> peer_spread_ms=<b> pairs=<n>

The spread is the interquartile range (75th minus 25th percentile) of the runs."""

import statistics
import sys


def spread(values):
    if len(values) < 2:
        return 0.0
    quartiles = statistics.quantiles(values, n=4, method="inclusive")
    return quartiles[2] - quartiles[0]


def result_line(name, ours, peer):
    return ("RESULT %s ours_median_ms=%.2f peer_median_ms=%.2f ours_spread_ms=%.2f "
            "peer_spread_ms=%.2f pairs=%d" % (name, statistics.median(ours), statistics.median(peer),
                                              spread(ours), spread(peer), min(len(ours), len(peer))))


def run_pairs(name, ours, peer, pairs, warmup=1):
    """ours and peer are callables returning one run's figure in ms; warmup pairs are not counted.
    Prints each pair as it comes (to stderr) and the RESULT line (to stdout)."""
    for _ in range(warmup):
        ours()
        peer()
    ours_ms, peer_ms = [], []
    for run in range(1, pairs + 1):
        ours_ms.append(ours())
        peer_ms.append(peer())
        print("%s pair %d: ours %.2f ms, peer %.2f ms" % (name, run, ours_ms[-1], peer_ms[-1]),
              file=sys.stderr)
    print(result_line(name, ours_ms, peer_ms), flush=True)

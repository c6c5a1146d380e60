#!/usr/bin/env python3
"""Judges a benchmark's goal on the median of its rounds' ratios, as
bench/lib/rounds.h does: prints min / median / max and whether the median
meets the goal, and adds a row to the table file named by BENCH_TABLE.
Exits 1 only when there are no rounds: bench/run.sh fails on a row whose
goal is not met.

usage: judge.py [--beside TEXT] FIGURE most|least GOAL RATIO...
TEXT is shown beside the row (the CPU time's ratio, say).
"""
import os, statistics, sys

args = sys.argv[1:]
beside = ""
if args[:1] == ["--beside"]:
    beside, args = args[1], args[2:]
figure, op, goal = args[0], args[1], float(args[2])
ratios = [float(r) for r in args[3:]]
words = "at most" if op == "most" else "at least"
table = os.environ.get("BENCH_TABLE")


def row(spread, met):
    if table:
        with open(table, "a") as f:
            f.write("%s\t%s\t%s %.2f\t%s\t%s\n" % (figure, spread, words, goal, met, beside))


if not ratios:
    print("%s: no rounds ran" % figure)
    row("-", "NO (no rounds ran)")
    sys.exit(1)
med = statistics.median(ratios)
met = med <= goal if op == "most" else med >= goal
print("%s: %.2f / %.2f / %.2f (min / median / max of %d rounds; goal: %s %.2f): %s%s" %
      (figure, min(ratios), med, max(ratios), len(ratios), words, goal, "met" if met else "NOT met",
       "; " + beside if beside else ""))
row("%.2f / %.2f / %.2f" % (min(ratios), med, max(ratios)), "yes" if met else "NO")

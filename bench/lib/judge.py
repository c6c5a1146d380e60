#!/usr/bin/env python3
"""Judges a benchmark's goal on the median of its rounds' ratios, as
bench/lib/rounds.h does: prints min / median / max and whether the median
meets the goal, and adds a row to the table file named by BENCH_TABLE.

usage: judge.py FIGURE most|least GOAL RATIO...
"""
import os, statistics, sys

figure, op, goal = sys.argv[1], sys.argv[2], float(sys.argv[3])
ratios = [float(r) for r in sys.argv[4:]]
if not ratios:
    sys.exit("judge.py: no rounds for " + figure)
med = statistics.median(ratios)
met = med <= goal if op == "most" else med >= goal
words = "at most" if op == "most" else "at least"
print("%s: %.2f / %.2f / %.2f (min / median / max of %d rounds; goal: %s %.2f): %s" %
      (figure, min(ratios), med, max(ratios), len(ratios), words, goal, "met" if met else "NOT met"))
table = os.environ.get("BENCH_TABLE")
if table:
    with open(table, "a") as f:
        f.write("%s\t%.2f / %.2f / %.2f\t%s %.2f\t%s\n" %
                (figure, min(ratios), med, max(ratios), words, goal, "yes" if met else "NO"))

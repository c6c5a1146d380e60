#!/usr/bin/env bash
# Builds and runs every benchmark; each runs its figure and its yardstick one
# after the other in rounds (at least five, BENCH_ROUNDS), prints the ratio's
# min / median / max and judges its goal on the median. Ends with one table
# of every figure with a goal.  Usage: bash bench/run.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
bash scripts/install-deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"
BENCH_TABLE=$(mktemp "${TMPDIR:-/tmp}/harvox-bench-table-XXXXXX")
export BENCH_TABLE
trap 'rm -f "$BENCH_TABLE"' EXIT
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
for s in bench/*.sh; do
  [ "$(basename "$s")" = run.sh ] && continue
  echo "== $(basename "$s")"
  bash "$s" "$BUILD"
done
echo
echo "== Every figure with a goal: the ratio over the rounds, the goal, whether the median meets it"
awk -F'\t' '
  { rows[NR] = $0; if (length($1) > w) w = length($1) }
  END {
    printf "%-" w "s  %-22s  %-14s  %s\n", "figure", "min / median / max", "goal", "median meets it"
    for (i = 1; i <= NR; i++) {
      split(rows[i], f, "\t")
      printf "%-" w "s  %-22s  %-14s  %s\n", f[1], f[2], f[3], f[4]
    }
  }' "$BENCH_TABLE"

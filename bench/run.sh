#!/usr/bin/env bash
# Builds and runs every benchmark; each runs its figure and its yardstick one
# after the other in rounds (at least five, BENCH_ROUNDS), prints the ratio's
# min / median / max and judges its goal on the median. Ends with one table
# of every figure with a goal, and fails when a goal is not met or a
# benchmark could not run.  Usage: bash bench/run.sh [build-dir]
#
# A benchmark hands its rows to the table by appending lines to the file
# named by BENCH_TABLE (bench/lib/judge.py and bench/lib/rounds.h do it):
# figure TAB min / median / max TAB goal TAB yes|NO TAB what is shown beside.
# A benchmark that exits non-zero adds a row of its own saying so.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
bash scripts/install-deps.sh || exit 1
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" || exit 1
BENCH_TABLE=$(mktemp "${TMPDIR:-/tmp}/harvox-bench-table-XXXXXX")
ERRORS=$(mktemp "${TMPDIR:-/tmp}/harvox-bench-errors-XXXXXX")
export BENCH_TABLE
trap 'rm -f "$BENCH_TABLE" "$ERRORS"' EXIT

# run NAME COMMAND...: runs one benchmark; when it fails, a row with its reason.
run() {
  local name=$1 rc
  shift
  echo "== $name"
  "$@" 2>"$ERRORS"
  rc=$?
  cat "$ERRORS" >&2
  if [ "$rc" != 0 ]; then
    local why
    why=$(grep -v '^[[:space:]]*$' "$ERRORS" | tail -1 | tr '\t' ' ')
    printf "%s\t-\t-\tNO (could not run, exit %d: %s)\t\n" "$name" "$rc" "${why:-no reason given}" >>"$BENCH_TABLE"
  fi
}

for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  run "$(basename "$b")" "$b"
done
for s in bench/*.sh; do
  [ "$(basename "$s")" = run.sh ] && continue
  run "$(basename "$s")" bash "$s" "$BUILD"
done
echo
echo "== Every figure with a goal: the ratio over the rounds, the goal, whether the median meets it"
awk -F'\t' '
  { rows[NR] = $0; if (length($1) > w) w = length($1) }
  END {
    printf "%-" w "s  %-22s  %-14s  %-15s  %s\n", "figure", "min / median / max", "goal", "median meets it", "beside it"
    for (i = 1; i <= NR; i++) {
      split(rows[i], f, "\t")
      printf "%-" w "s  %-22s  %-14s  %-15s  %s\n", f[1], f[2], f[3], f[4], f[5]
    }
  }' "$BENCH_TABLE"
if [ ! -s "$BENCH_TABLE" ]; then
  echo "no benchmark gave a row"
  exit 1
fi
if awk -F'\t' '$4 != "yes" { bad = 1 } END { exit !bad }' "$BENCH_TABLE"; then
  echo "FAILED: a goal is not met or a benchmark could not run (rows not marked yes)"
  exit 1
fi
echo "every goal is met"

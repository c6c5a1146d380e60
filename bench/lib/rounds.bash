# Sourced by the benchmarks' scripts: the number of rounds, a field of a
# result line, and the judging of a goal on the median of its rounds
# (bench/lib/judge.py, which also adds the row of bench/run.sh's table).

ROUNDS=${BENCH_ROUNDS:-5}
[ "$ROUNDS" -ge 5 ] 2>/dev/null || ROUNDS=5

# field KEY LINE: the number after "KEY=" in LINE.
field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$2" | head -1; }

# ratio A B: A / B with four decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }'; }

# spread VALUE...: "min / median / max" of the values.
spread() {
  python3 -c 'import statistics, sys
v = [float(x) for x in sys.argv[1:]]
print("%.2f / %.2f / %.2f" % (min(v), statistics.median(v), max(v)) if v else "-")' "$@"
}

# judge [--beside TEXT] FIGURE most|least GOAL RATIO...
judge() { python3 "$(dirname "${BASH_SOURCE[0]}")/judge.py" "$@"; }

# The floor: the plain C client built beside the benchmarks (bench/nntp_floor.c).
floor_bin() {
  FLOOR_BIN="$1/bench/nntp_floor"
  [ -x "$FLOOR_BIN" ] || { echo "the C floor $FLOOR_BIN is not built" >&2; exit 1; }
}

# cannot FIGURE GOAL REASON: the row of a figure that could not be measured.
cannot() {
  echo "$1: could not run: $3" >&2
  [ -z "${BENCH_TABLE:-}" ] || printf "%s\t-\t%s\tNO (could not run: %s)\t\n" "$1" "$2" "$3" >>"$BENCH_TABLE"
}

# take_turns ROUND FLOOR_FUNCTION OURS_FUNCTION: runs the two shell functions
# one after the other, the floor's first in odd rounds and ours first in even
# ones, so that a load that grows or fades over a round weighs on both alike;
# FIRST says which went first.
take_turns() {
  if (($1 % 2)); then
    "$2"; "$3"; FIRST=floor
  else
    "$3"; "$2"; FIRST=harvox
  fi
}

# pair OURS_LINE FLOOR_LINE [FLOOR_TIME_KEY]: the wall time's ratio (ours /
# the floor's, its time under FLOOR_TIME_KEY, "seconds" unless named) in T
# and the CPU time's in C, each added to the arrays times and cpus.
pair() {
  T=$(ratio "$(field seconds "$1")" "$(field "${3:-seconds}" "$2")")
  C=$(ratio "$(field cpu_seconds "$1")" "$(field cpu_seconds "$2")")
  times+=("$T") cpus+=("$C")
}

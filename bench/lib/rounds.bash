# Sourced by the benchmarks' scripts: the number of rounds, a field of a
# result line, and the judging of a goal on the median of its rounds
# (bench/lib/judge.py, which also adds the row of bench/run.sh's table).

ROUNDS=${BENCH_ROUNDS:-5}
[ "$ROUNDS" -ge 5 ] 2>/dev/null || ROUNDS=5

# field KEY LINE: the number after "KEY=" in LINE.
field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$2" | head -1; }

# ratio A B: A / B with four decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }'; }

# judge FIGURE most|least GOAL RATIO...
judge() { python3 "$(dirname "${BASH_SOURCE[0]}")/judge.py" "$@"; }

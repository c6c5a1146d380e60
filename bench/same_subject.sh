#!/usr/bin/env bash
# Same-Subject benchmark: a Search All run (bench_same_subject) saving 2000
# articles that all have the Subject "Re: help" (each finds its ".NNN" name),
# next to a run saving 2000 articles of distinct Subjects from the same INN2,
# one after the other in each round (taking turns to go first), each from an
# empty directory; the ratio is judged on its median.  Usage: bash bench/same_subject.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
. bench/lib/rounds.bash
COUNT=${SAME_SUBJECT_ARTICLES:-2000}
bench_inn_start same_subject "${1:?usage: same_subject.sh BUILD_DIR}" bench_same_subject
SAME="$GROUP.same"; DISTINCT="$GROUP.distinct"
for g in "$SAME" "$DISTINCT"; do
  INNCONF=$(val innconf) "$(val ctlinnd)" -s -t 20 newgroup "$g" y bench </dev/null
done
"$BIN" seed "$WORK/state" "$SAME" "$COUNT" same
"$BIN" seed "$WORK/state" "$DISTINCT" "$COUNT" distinct

bench_private_home

# An untimed run first warms the server.
"$BIN" run "$WORK/state" "$DISTINCT" "$WORK/warm" >/dev/null
distinct_side() { DIST=$("$BIN" run "$WORK/state" "$DISTINCT" "$WORK/distinct.$r"); }
same_side() { SAMEOUT=$("$BIN" run "$WORK/state" "$SAME" "$WORK/same.$r"); }
ratios=()
for r in $(seq "$ROUNDS"); do
  take_turns "$r" distinct_side same_side
  rm -rf "$WORK/distinct.$r" "$WORK/same.$r"
  t=$(ratio "$(field seconds "$SAMEOUT")" "$(field seconds "$DIST")")
  ratios+=("$t")
  printf "round %d: same Subject (\"Re: help\") %d saved %.3f s; distinct Subjects %d saved %.3f s; ratio %.2f\n" \
    "$r" "$(field saved "$SAMEOUT")" "$(field seconds "$SAMEOUT")" "$(field saved "$DIST")" "$(field seconds "$DIST")" "$t"
done
judge "$COUNT articles of one Subject / of distinct Subjects time" most 2 "${ratios[@]}"

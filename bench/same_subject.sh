#!/usr/bin/env bash
# Same-Subject benchmark: a Search All run (bench_same_subject) saving 2000
# articles that all have the Subject "Re: help" (each finds its ".NNN" name),
# next to a run saving 2000 articles of distinct Subjects from the same INN2,
# and the ratio.  Usage: bash bench/same_subject.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
COUNT=${SAME_SUBJECT_ARTICLES:-2000}
bench_inn_start same_subject "${1:?usage: same_subject.sh BUILD_DIR}" bench_same_subject || exit 0
SAME="$GROUP.same"; DISTINCT="$GROUP.distinct"
for g in "$SAME" "$DISTINCT"; do
  INNCONF=$(val innconf) "$(val ctlinnd)" -s -t 20 newgroup "$g" y bench </dev/null
done
"$BIN" seed "$WORK/state" "$SAME" "$COUNT" same
"$BIN" seed "$WORK/state" "$DISTINCT" "$COUNT" distinct

export TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"

# An untimed run first warms the server; each measured run starts from an empty directory.
"$BIN" run "$WORK/state" "$DISTINCT" "$WORK/warm" >/dev/null
DIST=$("$BIN" run "$WORK/state" "$DISTINCT" "$WORK/distinct")
SAMEOUT=$("$BIN" run "$WORK/state" "$SAME" "$WORK/same")
awk -v same="$SAMEOUT" -v dist="$DIST" '
function get(s, k,   m) { return match(s, k "=[0-9.]+") ? substr(s, RSTART + length(k) + 1, RLENGTH - length(k) - 1) : 0 }
BEGIN {
  printf "%-34s %6d saved %8.3f s\n", "same Subject (\"Re: help\"):", get(same, "saved"), get(same, "seconds")
  printf "%-34s %6d saved %8.3f s\n", "distinct Subjects:", get(dist, "saved"), get(dist, "seconds")
  printf "time ratio same/distinct: %.2f (goal: at most 2)\n", get(same, "seconds") / get(dist, "seconds")
}'

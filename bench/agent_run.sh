#!/usr/bin/env bash
# Agent-run benchmark: a whole Search All run of the agent (bench_agent_run)
# over 2000 articles of about 3 KB in one INN2 group, with a 20-word filter that
# matches one article in ten, next to the fetch floor of the same articles
# (bench/nntp_floor.py: STAT and ARTICLE one command at a time), one after
# the other in each round; the ratio is judged on its median.
# Usage: bash bench/agent_run.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
. bench/lib/rounds.bash
COUNT=${AGENT_RUN_ARTICLES:-2000}
SIZE=${AGENT_RUN_BYTES:-3000}
bench_inn_start agent_run "${1:?usage: agent_run.sh BUILD_DIR}" bench_agent_run || exit 0
"$BIN" seed "$WORK/state" "$GROUP" "$COUNT" "$SIZE"

bench_private_home

# One untimed walk first, so that every measured walk finds the server warm.
python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP" >/dev/null

ratios=()
for r in $(seq "$ROUNDS"); do
  FLOOR=$(python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP")
  OURS=$("$BIN" run "$WORK/state" "$GROUP" "$WORK/results.$r")
  rm -rf "$WORK/results.$r"
  t=$(ratio "$(field seconds "$OURS")" "$(field seconds "$FLOOR")")
  ratios+=("$t")
  printf "round %d: harvox Search All %d articles in %.3f s, %d saved, peak RSS %d KB (%d KB at 10%%, %d KB at the end); fetch floor %d articles in %.3f s; ratio %.2f\n" \
    "$r" "$(field articles "$OURS")" "$(field seconds "$OURS")" "$(field saved "$OURS")" \
    "$(field peak_rss_kb "$OURS")" "$(field rss_at_tenth_kb "$OURS")" "$(field rss_end_kb "$OURS")" \
    "$(field articles "$FLOOR")" "$(field seconds "$FLOOR")" "$t"
done
judge "Search All of $COUNT articles: harvox run / fetch floor time" most 1.5 "${ratios[@]}"

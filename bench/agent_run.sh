#!/usr/bin/env bash
# Agent-run benchmark: a whole Search All run of the agent (bench_agent_run)
# over 2000 articles of about 3 KB in one INN2 group, with a 20-word filter that
# matches one article in ten, next to the C floor's walk of the same articles
# (bench/nntp_floor.c walk: STAT and ARTICLE one command at a time, each
# article that holds one of the words written to a file of its own), one
# after the other in each round, the two taking turns to go first; the wall time's ratio is
# judged on its median, the CPU time's shown beside it.
# Usage: bash bench/agent_run.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
. bench/lib/rounds.bash
COUNT=${AGENT_RUN_ARTICLES:-2000}
SIZE=${AGENT_RUN_BYTES:-3000}
floor_bin "${1:?usage: agent_run.sh BUILD_DIR}"
bench_inn_start agent_run "$1" bench_agent_run
"$BIN" seed "$WORK/state" "$GROUP" "$COUNT" "$SIZE"
WORDS=$("$BIN" words)

bench_private_home

# One untimed walk first, so that every measured walk finds the server warm.
"$FLOOR_BIN" walk "$HOST" "$PORT" "$GROUP" >/dev/null

floor_side() { FLOOR=$("$FLOOR_BIN" walk "$HOST" "$PORT" "$GROUP" "$WORK/floor.$r" "$WORDS"); }
ours_side() { OURS=$("$BIN" run "$WORK/state" "$GROUP" "$WORK/results.$r"); }
times=() cpus=()
for r in $(seq "$ROUNDS"); do
  mkdir "$WORK/floor.$r"
  take_turns "$r" floor_side ours_side
  rm -rf "$WORK/results.$r" "$WORK/floor.$r"
  pair "$OURS" "$FLOOR"
  FSAVED=$(field saved "$FLOOR")
  printf "round %d (%s first): harvox Search All %d articles in %.3f s (CPU %.3f s), %d saved, peak RSS %d KB (%d KB at 10%%, %d KB at the end); C floor %d articles in %.3f s (CPU %.3f s), %d saved; wall ratio %.2f, CPU ratio %.2f\n" \
    "$r" "$FIRST" "$(field articles "$OURS")" "$(field seconds "$OURS")" \
    "$(field cpu_seconds "$OURS")" "$(field saved "$OURS")" "$(field peak_rss_kb "$OURS")" \
    "$(field rss_at_tenth_kb "$OURS")" "$(field rss_end_kb "$OURS")" \
    "$(field articles "$FLOOR")" "$(field seconds "$FLOOR")" "$(field cpu_seconds "$FLOOR")" "$FSAVED" "$T" "$C"
done
judge --beside "CPU ratio $(spread "${cpus[@]}")" \
  "Search All of $COUNT articles: harvox run / C floor time" most 1.5 "${times[@]}"

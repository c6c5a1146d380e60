#!/usr/bin/env bash
# Agent-run benchmark: a whole Search All run of the agent (bench_agent_run)
# over 2000 articles of about 3 KB in one INN2 group, with a 20-word filter that
# matches one article in ten, next to the fetch floor of the same articles
# (bench/nntp_floor.py: STAT and ARTICLE one command at a time), and the ratio.
# Usage: bash bench/agent_run.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
COUNT=${AGENT_RUN_ARTICLES:-2000}
SIZE=${AGENT_RUN_BYTES:-3000}
bench_inn_start agent_run "${1:?usage: agent_run.sh BUILD_DIR}" bench_agent_run || exit 0
"$BIN" seed "$WORK/state" "$GROUP" "$COUNT" "$SIZE"

# The agent's files and settings stay inside the work directory.
export TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"

# One untimed walk first, so that both measured walks find the server warm.
python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP" >/dev/null

OURS=$("$BIN" run "$WORK/state" "$GROUP" "$WORK/results")
FLOOR=$(python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP")
awk -v ours="$OURS" -v floor="$FLOOR" '
function get(s, k,   m) { return match(s, k "=[0-9.]+") ? substr(s, RSTART + length(k) + 1, RLENGTH - length(k) - 1) : 0 }
BEGIN {
  n1 = get(ours, "articles"); t1 = get(ours, "seconds"); saved = get(ours, "saved")
  n2 = get(floor, "articles"); t2 = get(floor, "seconds")
  printf "%-36s %6d articles %8.0f articles/s %6d saved %7.0f saved/s  peak RSS %6d KB (%d KB at 10%%, %d KB at the end)\n",
    "harvox Search All run:", n1, n1 / t1, saved, saved / t1, get(ours, "peak_rss_kb"), get(ours, "rss_at_tenth_kb"), get(ours, "rss_end_kb")
  printf "%-36s %6d articles %8.0f articles/s  peak RSS %6d KB\n",
    "fetch floor (bench/nntp_floor.py):", n2, n2 / t2, get(floor, "peak_rss_kb")
  printf "time ratio harvox run/fetch floor: %.2f (goal: at most 1.5)\n", t1 / t2
}'

#!/usr/bin/env bash
# Fetch benchmark: walks 1000 articles of about 3 KB with STAT and fetches each
# with ARTICLE from a private INN2 server, with the project's client
# (bench_fetch) and with the C floor (bench/nntp_floor.c walk: the same
# dialogue one command at a time, in blocking calls), one after the other in
# each round, the two taking turns to go first; both time the walk from the
# GROUP command. The wall time's ratio is judged on its median, the CPU
# time's shown beside it.
# Usage: bash bench/fetch.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
. bench/lib/rounds.bash
COUNT=${FETCH_ARTICLES:-1000}
SIZE=${FETCH_BYTES:-3000}
floor_bin "${1:?usage: fetch.sh BUILD_DIR}"
bench_inn_start fetch "$1" bench_fetch

# Seed the group as a feeding peer (IHAVE), one article after the other.
python3 bench/nntp_seed.py "$HOST" "$PORT" "$PEER" "$GROUP" "$COUNT" "$SIZE"

# One untimed walk first, so that every measured walk finds the server warm.
"$FLOOR_BIN" walk "$HOST" "$PORT" "$GROUP" >/dev/null

floor_side() { FLOOR=$("$FLOOR_BIN" walk "$HOST" "$PORT" "$GROUP"); }
ours_side() { OURS=$("$BIN" "$HOST" "$PORT" "$GROUP"); }
times=() cpus=()
for r in $(seq "$ROUNDS"); do
  take_turns "$r" floor_side ours_side
  pair "$OURS" "$FLOOR" walk_seconds
  printf "round %d (%s first): harvox client %d articles in %.3f s (CPU %.3f s), peak RSS %d KB (%d KB at 10%%); C floor %d articles in %.3f s (CPU %.3f s), peak RSS %d KB; wall ratio %.2f, CPU ratio %.2f\n" \
    "$r" "$FIRST" "$(field articles "$OURS")" "$(field seconds "$OURS")" \
    "$(field cpu_seconds "$OURS")" "$(field peak_rss_kb "$OURS")" "$(field rss_at_tenth_kb "$OURS")" \
    "$(field articles "$FLOOR")" "$(field walk_seconds "$FLOOR")" "$(field cpu_seconds "$FLOOR")" \
    "$(field peak_rss_kb "$FLOOR")" "$T" "$C"
done
judge --beside "CPU ratio $(spread "${cpus[@]}")" \
  "fetch of $COUNT articles: harvox client / C floor time" most 1.5 "${times[@]}"

#!/usr/bin/env bash
# Fetch benchmark: walks 1000 articles of about 3 KB with STAT and fetches each
# with ARTICLE from a private INN2 server, with the project's client
# (bench_fetch) and with a minimal one-command-at-a-time client
# (bench/nntp_floor.py, the floor of this dialogue), one after the other in
# each round; prints both and the ratio, judged on its median.
# Usage: bash bench/fetch.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
. bench/lib/rounds.bash
COUNT=${FETCH_ARTICLES:-1000}
SIZE=${FETCH_BYTES:-3000}
bench_inn_start fetch "${1:?usage: fetch.sh BUILD_DIR}" bench_fetch || exit 0

# Seed the group as a feeding peer (IHAVE), one article after the other.
python3 bench/nntp_seed.py "$HOST" "$PORT" "$PEER" "$GROUP" "$COUNT" "$SIZE"

# One untimed walk first, so that every measured walk finds the server warm.
python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP" >/dev/null

ratios=()
for r in $(seq "$ROUNDS"); do
  FLOOR=$(python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP")
  OURS=$("$BIN" "$HOST" "$PORT" "$GROUP")
  t=$(ratio "$(field seconds "$OURS")" "$(field seconds "$FLOOR")")
  ratios+=("$t")
  printf "round %d: harvox client %d articles in %.3f s, peak RSS %d KB (%d KB at 10%%); floor %d articles in %.3f s, peak RSS %d KB; ratio %.2f\n" \
    "$r" "$(field articles "$OURS")" "$(field seconds "$OURS")" "$(field peak_rss_kb "$OURS")" \
    "$(field rss_at_tenth_kb "$OURS")" "$(field articles "$FLOOR")" "$(field seconds "$FLOOR")" \
    "$(field peak_rss_kb "$FLOOR")" "$t"
done
judge "fetch of $COUNT articles: harvox client / floor time" most 1.5 "${ratios[@]}"

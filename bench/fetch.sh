#!/usr/bin/env bash
# Fetch benchmark: walks 1000 articles of about 3 KB with STAT and fetches each
# with ARTICLE from a private INN2 server, once with the project's client
# (bench_fetch) and once with a minimal one-command-at-a-time client
# (bench/nntp_floor.py, the floor of this dialogue), and prints both and the ratio.
# Usage: bash bench/fetch.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
COUNT=${FETCH_ARTICLES:-1000}
SIZE=${FETCH_BYTES:-3000}
bench_inn_start fetch "${1:?usage: fetch.sh BUILD_DIR}" bench_fetch || exit 0

# Seed the group as a feeding peer (IHAVE), one article after the other.
python3 bench/nntp_seed.py "$HOST" "$PORT" "$PEER" "$GROUP" "$COUNT" "$SIZE"

# One untimed walk first, so that both measured walks find the server warm.
python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP" >/dev/null

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
OURS=$("$BIN" "$HOST" "$PORT" "$GROUP")
FLOOR=$(python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP")
BYTES=$(field bytes "$FLOOR")
awk -v ours="$OURS" -v floor="$FLOOR" -v bytes="$BYTES" '
function get(s, k,   m) { return match(s, k "=[0-9.]+") ? substr(s, RSTART + length(k) + 1, RLENGTH - length(k) - 1) : 0 }
BEGIN {
  n1 = get(ours, "articles"); t1 = get(ours, "seconds")
  n2 = get(floor, "articles"); t2 = get(floor, "seconds")
  printf "%-34s %6d articles %8.0f articles/s %7.2f MB/s  peak RSS %6d KB (%d KB at 10%%)\n",
    "harvox client (bench_fetch):", n1, n1 / t1, bytes / t1 / 1e6, get(ours, "peak_rss_kb"), get(ours, "rss_at_tenth_kb")
  printf "%-34s %6d articles %8.0f articles/s %7.2f MB/s  peak RSS %6d KB\n",
    "floor (bench/nntp_floor.py):", n2, n2 / t2, bytes / t2 / 1e6, get(floor, "peak_rss_kb")
  printf "time ratio harvox/floor: %.2f (goal: at most 1.5)\n", t1 / t2
}'

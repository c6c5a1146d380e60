#!/usr/bin/env bash
# Large-article benchmark: one article of about 10 MB and one of about 60 MB,
# each in an INN2 group of its own, fetched, qualified and saved by a Search
# All run (bench_article_memory). Each round times a plain client that sends
# GROUP and ARTICLE to the same server and reads the reply into memory
# (bench/nntp_article_floor.py), then the run; the time's ratio and the peak
# memory's growth over the run against the article's size are judged on
# their medians.
# Usage: bash bench/article_memory.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
. bench/lib/rounds.bash
SIZES=${ARTICLE_MEMORY_BYTES:-10000000 60000000}
bench_inn_start article_memory "${1:?usage: article_memory.sh BUILD_DIR}" bench_article_memory

bench_private_home

for BYTES in $SIZES; do
  G="$GROUP.b$BYTES"
  INNCONF=$(val innconf) "$(val ctlinnd)" -s -t 20 newgroup "$G" y bench </dev/null
  "$BIN" seed "$WORK/state" "$G" "$BYTES"
  # One untimed read first, so that every measured read finds the server warm.
  python3 bench/nntp_article_floor.py "$HOST" "$PORT" "$G" >/dev/null
  MB=$(awk -v b="$BYTES" 'BEGIN { printf "%d", b / 1e6 }')
  times=() growths=()
  for r in $(seq "$ROUNDS"); do
    FLOOR=$(python3 bench/nntp_article_floor.py "$HOST" "$PORT" "$G")
    OUT=$("$BIN" run "$WORK/state" "$G" "$WORK/results.$BYTES.$r")
    rm -rf "$WORK/results.$BYTES.$r"
    size=$(field size_kb "$OUT"); before=$(field rss_before_kb "$OUT"); peak=$(field peak_kb "$OUT")
    t=$(ratio "$(field seconds "$OUT")" "$(field seconds "$FLOOR")")
    g=$(ratio "$((peak - before))" "$size")
    times+=("$t") growths+=("$g")
    printf "%d MB round %d: run %.3f s, floor (GROUP + ARTICLE read into memory) %.3f s, ratio %.2f; article %.1f MB, memory %.1f MB before, peak %.1f MB, growth/article %.2f\n" \
      "$MB" "$r" "$(field seconds "$OUT")" "$(field seconds "$FLOOR")" "$t" \
      "$(awk -v k="$size" 'BEGIN { print k * 1024 / 1e6 }')" \
      "$(awk -v k="$before" 'BEGIN { print k * 1024 / 1e6 }')" \
      "$(awk -v k="$peak" 'BEGIN { print k * 1024 / 1e6 }')" "$g"
  done
  judge "article of $MB MB: run / floor time" most 2 "${times[@]}"
  judge "article of $MB MB: peak memory growth / article" most 1.5 "${growths[@]}"
done

#!/usr/bin/env bash
# Large-article benchmark: one article of about 10 MB and one of about 60 MB,
# each in an INN2 group of its own, fetched, qualified and saved by a Search
# All run (bench_article_memory). Each round times the C floor, which sends
# GROUP and ARTICLE to the same server, reads the reply into memory and
# writes it to a file (bench/nntp_floor.c first), and the run, the two taking
# turns to go first; the time's ratio and the peak memory's growth over the
# run against the article's size are judged on their medians, the CPU
# time's ratio shown beside.
# Usage: bash bench/article_memory.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
. bench/lib/rounds.bash
SIZES=${ARTICLE_MEMORY_BYTES:-10000000 60000000}
floor_bin "${1:?usage: article_memory.sh BUILD_DIR}"
bench_inn_start article_memory "$1" bench_article_memory

bench_private_home
floor_side() { FLOOR=$("$FLOOR_BIN" first "$HOST" "$PORT" "$G" "$WORK/floor.$BYTES.$r"); }
ours_side() { OUT=$("$BIN" run "$WORK/state" "$G" "$WORK/results.$BYTES.$r"); }

for BYTES in $SIZES; do
  G="$GROUP.b$BYTES"
  INNCONF=$(val innconf) "$(val ctlinnd)" -s -t 20 newgroup "$G" y bench </dev/null
  "$BIN" seed "$WORK/state" "$G" "$BYTES"
  # One untimed read first, so that every measured read finds the server warm.
  "$FLOOR_BIN" first "$HOST" "$PORT" "$G" >/dev/null
  MB=$(awk -v b="$BYTES" 'BEGIN { printf "%d", b / 1e6 }')
  times=() growths=() cpus=()
  for r in $(seq "$ROUNDS"); do
    mkdir "$WORK/floor.$BYTES.$r"
    take_turns "$r" floor_side ours_side
    rm -rf "$WORK/results.$BYTES.$r" "$WORK/floor.$BYTES.$r"
    size=$(field size_kb "$OUT"); before=$(field rss_before_kb "$OUT"); peak=$(field peak_kb "$OUT")
    pair "$OUT" "$FLOOR"
    g=$(ratio "$((peak - before))" "$size")
    growths+=("$g")
    printf "%d MB round %d (%s first): run %.3f s (CPU %.3f s), C floor (GROUP + ARTICLE read into memory, written to a file) %.3f s (CPU %.3f s), wall ratio %.2f, CPU ratio %.2f; article %.1f MB, memory %.1f MB before, peak %.1f MB, growth/article %.2f\n" \
      "$MB" "$r" "$FIRST" "$(field seconds "$OUT")" \
      "$(field cpu_seconds "$OUT")" "$(field seconds "$FLOOR")" "$(field cpu_seconds "$FLOOR")" "$T" "$C" \
      "$(awk -v k="$size" 'BEGIN { print k * 1024 / 1e6 }')" \
      "$(awk -v k="$before" 'BEGIN { print k * 1024 / 1e6 }')" \
      "$(awk -v k="$peak" 'BEGIN { print k * 1024 / 1e6 }')" "$g"
  done
  judge --beside "CPU ratio $(spread "${cpus[@]}")" \
    "article of $MB MB: run / C floor time" most 2 "${times[@]}"
  judge "article of $MB MB: peak memory growth / article" most 1.5 "${growths[@]}"
done

#!/usr/bin/env bash
# Large-article benchmark: one article of about 10 MB and one of about 60 MB,
# each in an INN2 group of its own, fetched, qualified and saved by a Search
# All run (bench_article_memory). The run's time is set against a plain client
# that sends GROUP and ARTICLE to the same server and reads the reply into
# memory (bench/nntp_article_floor.py), and the peak memory's growth over the
# run against the article's size.
# Usage: bash bench/article_memory.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
SIZES=${ARTICLE_MEMORY_BYTES:-10000000 60000000}
bench_inn_start article_memory "${1:?usage: article_memory.sh BUILD_DIR}" bench_article_memory || exit 0

export TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"

for BYTES in $SIZES; do
  G="$GROUP.b$BYTES"
  INNCONF=$(val innconf) "$(val ctlinnd)" -s -t 20 newgroup "$G" y bench </dev/null
  "$BIN" seed "$WORK/state" "$G" "$BYTES"
  # One untimed read first, so that both measured reads find the server warm.
  python3 bench/nntp_article_floor.py "$HOST" "$PORT" "$G" >/dev/null
  FLOOR=$(python3 bench/nntp_article_floor.py "$HOST" "$PORT" "$G")
  OUT=$("$BIN" run "$WORK/state" "$G" "$WORK/results.$BYTES")
  awk -v out="$OUT" -v floor="$FLOOR" '
  function get(s, k,   m) { return match(s, k "=[0-9.]+") ? substr(s, RSTART + length(k) + 1, RLENGTH - length(k) - 1) : 0 }
  BEGIN {
    size = get(out, "size_kb"); before = get(out, "rss_before_kb"); peak = get(out, "peak_kb")
    run = get(out, "seconds"); plain = get(floor, "seconds")
    printf "article (saved file):        %8.1f MB (%.1f MiB)\n", size * 1024 / 1e6, size / 1024
    printf "run (fetch, qualify, save):  %8.3f s\n", run
    printf "floor (GROUP + ARTICLE read into memory, bench/nntp_article_floor.py): %.3f s (%.1f MB)\n", plain, get(floor, "bytes") / 1e6
    printf "time ratio run/floor: %.2f (goal: at most 3)\n", run / plain
    printf "memory before the run:       %8.1f MB (peak so far %.1f MB)\n", before * 1024 / 1e6, get(out, "hwm_before_kb") * 1024 / 1e6
    printf "peak memory during the run:  %8.1f MB\n", peak * 1024 / 1e6
    printf "peak growth/article size: %.2f (goal: at most 2.5)\n", (peak - before) / size
  }'
done

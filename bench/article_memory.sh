#!/usr/bin/env bash
# Large-article memory benchmark: one article of about 60 MB in an INN2 group,
# fetched, qualified and saved by a Search All run (bench_article_memory); the
# peak memory's growth over the run is set against the article's size.
# Usage: bash bench/article_memory.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
BYTES=${ARTICLE_MEMORY_BYTES:-60000000}
bench_inn_start article_memory "${1:?usage: article_memory.sh BUILD_DIR}" bench_article_memory || exit 0
"$BIN" seed "$WORK/state" "$GROUP" "$BYTES"

export TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"

OUT=$("$BIN" run "$WORK/state" "$GROUP" "$WORK/results")
awk -v out="$OUT" '
function get(s, k,   m) { return match(s, k "=[0-9.]+") ? substr(s, RSTART + length(k) + 1, RLENGTH - length(k) - 1) : 0 }
BEGIN {
  size = get(out, "size_kb"); before = get(out, "rss_before_kb"); peak = get(out, "peak_kb")
  printf "article (saved file):        %8.1f MB (%.1f MiB), run %.2f s\n", size * 1024 / 1e6, size / 1024, get(out, "seconds")
  printf "memory before the run:       %8.1f MB (peak so far %.1f MB)\n", before * 1024 / 1e6, get(out, "hwm_before_kb") * 1024 / 1e6
  printf "peak memory during the run:  %8.1f MB\n", peak * 1024 / 1e6
  printf "peak growth/article size: %.2f (goal: at most 2.5)\n", (peak - before) / size
}'

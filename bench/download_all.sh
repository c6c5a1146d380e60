#!/usr/bin/env bash
# Download All benchmark: a whole Download All run of the agent
# (bench_agent_run download) over 10,000 articles of about 3 KB in one INN2 group,
# which saves every article to a file of its own, next to a floor client in
# the same run that does the same STAT and ARTICLE dialogue and writes each
# article to a file of its own (open, write, close: bench/nntp_floor.py with
# a directory). Each round runs both, each into an empty directory, the
# two taking turns to go first; the ratio is judged on its median. One more
# round of each under strace counts the system calls per saved article.
# Usage: bash bench/download_all.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
. bench/lib/rounds.bash
COUNT=${DOWNLOAD_ALL_ARTICLES:-10000}
SIZE=${DOWNLOAD_ALL_BYTES:-3000}
bench_inn_start download_all "${1:?usage: download_all.sh BUILD_DIR}" bench_agent_run || exit 0
"$BIN" seed "$WORK/state" "$GROUP" "$COUNT" "$SIZE"

bench_private_home

# One untimed walk first, so that every measured walk finds the server warm.
python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP" >/dev/null

ratios=()
for r in $(seq "$ROUNDS"); do
  mkdir "$WORK/floor.$r"
  # Odd rounds run the floor first, even ones harvox: a load that grows or
  # fades over a round weighs on both alike.
  if ((r % 2)); then
    FLOOR=$(python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP" "$WORK/floor.$r")
    OURS=$("$BIN" download "$WORK/state" "$GROUP" "$WORK/ours.$r")
  else
    OURS=$("$BIN" download "$WORK/state" "$GROUP" "$WORK/ours.$r")
    FLOOR=$(python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP" "$WORK/floor.$r")
  fi
  rm -rf "$WORK/floor.$r" "$WORK/ours.$r"
  t=$(ratio "$(field seconds "$OURS")" "$(field seconds "$FLOOR")")
  ratios+=("$t")
  printf "round %d: harvox Download All %d saved in %.3f s, floor %d saved in %.3f s, ratio %.2f\n" \
    "$r" "$(field saved "$OURS")" "$(field seconds "$OURS")" "$(field articles "$FLOOR")" \
    "$(field seconds "$FLOOR")" "$t"
done

# System calls per saved article, from one more (untimed) round of each.
if command -v strace >/dev/null; then
  calls() { awk '$NF == "total" { print $4 }' "$1"; }
  mkdir "$WORK/floor.s"
  strace -f -c -o "$WORK/floor.strace" python3 bench/nntp_floor.py "$HOST" "$PORT" "$GROUP" "$WORK/floor.s" >/dev/null
  strace -f -c -o "$WORK/ours.strace" "$BIN" download "$WORK/state" "$GROUP" "$WORK/ours.s" >/dev/null
  saved=$(find "$WORK/ours.s" -type f | wc -l); fsaved=$(find "$WORK/floor.s" -type f | wc -l)
  printf "system calls per saved article (strace -f -c, whole process): harvox %.1f, floor %.1f\n" \
    "$(ratio "$(calls "$WORK/ours.strace")" "$saved")" "$(ratio "$(calls "$WORK/floor.strace")" "$fsaved")"
  echo "harvox's calls per saved article, by call:"
  awk -v n="$saved" '$NF != "total" && $NF ~ /^[a-z_0-9]+$/ && ($4 ~ /^[0-9]+$/) && $4 / n >= 0.05 { printf "  %-16s %6.2f\n", $NF, $4 / n }' "$WORK/ours.strace"
else
  echo "strace is not installed: system calls per saved article not counted"
fi
judge "Download All of $COUNT articles: harvox / floor time" most 1.3 "${ratios[@]}"

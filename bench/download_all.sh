#!/usr/bin/env bash
# Download All benchmark: a whole Download All run of the agent
# (bench_agent_run download) over 10,000 articles of about 3 KB in one INN2
# group, which saves every article to a file of its own, next to the C floor
# (bench/nntp_floor.c walk with a directory: the same STAT and ARTICLE
# dialogue, each article written to a file of its own with open, write and
# close). Each round runs both, each into an empty directory, the two taking
# turns to go first; the wall time's and the CPU time's ratios are judged on
# their medians. Then rounds of each under strace count the system calls per
# saved article, over a group of 2,000 articles, less the calls of the same
# program over an empty group (its start and end); the sleeps of the
# benchmark's own wait for the run's end are not counted.
# Usage: bash bench/download_all.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/inn-bench.bash
. bench/lib/rounds.bash
COUNT=${DOWNLOAD_ALL_ARTICLES:-10000}
SIZE=${DOWNLOAD_ALL_BYTES:-3000}
TRACED=${DOWNLOAD_ALL_TRACED_ARTICLES:-2000}
floor_bin "${1:?usage: download_all.sh BUILD_DIR}"
bench_inn_start download_all "$1" bench_agent_run
"$BIN" seed "$WORK/state" "$GROUP" "$COUNT" "$SIZE"

bench_private_home

# One untimed walk first, so that every measured walk finds the server warm.
"$FLOOR_BIN" walk "$HOST" "$PORT" "$GROUP" >/dev/null

floor_side() { FLOOR=$("$FLOOR_BIN" walk "$HOST" "$PORT" "$GROUP" "$WORK/floor.$r"); }
ours_side() { OURS=$("$BIN" download "$WORK/state" "$GROUP" "$WORK/ours.$r"); }
times=() cpus=()
for r in $(seq "$ROUNDS"); do
  mkdir "$WORK/floor.$r"
  take_turns "$r" floor_side ours_side
  rm -rf "$WORK/floor.$r" "$WORK/ours.$r"
  pair "$OURS" "$FLOOR"
  printf "round %d (%s first): harvox Download All %d saved in %.3f s (CPU %.3f s), C floor %d saved in %.3f s (CPU %.3f s); wall ratio %.2f, CPU ratio %.2f\n" \
    "$r" "$FIRST" "$(field saved "$OURS")" "$(field seconds "$OURS")" \
    "$(field cpu_seconds "$OURS")" "$(field articles "$FLOOR")" "$(field seconds "$FLOOR")" \
    "$(field cpu_seconds "$FLOOR")" "$T" "$C"
done
judge --beside "CPU ratio $(spread "${cpus[@]}")" \
  "Download All of $COUNT articles: harvox / C floor wall time" most 1.1 "${times[@]}"
judge --beside "wall ratio $(spread "${times[@]}")" \
  "Download All of $COUNT articles: harvox / C floor CPU time (user + system)" most 1.3 "${cpus[@]}"

# System calls per saved article (the saved files counted outside the traced
# run). The floor's 9 send the empty line before the further read already;
# the program adds the look-up of the name (which tells a duplicate) and the
# link that publishes the article without replacing a file: 11 with the
# floor's 9, and a split reply costs a read more. The goal: 13 at most.
CALLS_FIGURE="system calls per saved article (strace): harvox - C floor"
if ! command -v strace >/dev/null; then
  cannot "$CALLS_FIGURE" "at most 4.00" "strace is not installed (scripts/install-deps.sh installs it)"
  exit 0
fi
TG="$GROUP.traced" EMPTY="$GROUP.empty"
for g in "$TG" "$EMPTY"; do
  INNCONF=$(val innconf) "$(val ctlinnd)" -s -t 20 newgroup "$g" y bench </dev/null
done
"$BIN" seed "$WORK/state" "$TG" "$TRACED" "$SIZE"
NOSLEEP='trace=!nanosleep,clock_nanosleep'
# traced NAME DIR COMMAND...: the command, saving into DIR, under strace -f -c
# into $WORK/NAME.strace.
traced() {
  local name=$1 dir=$2
  shift 2
  rm -rf "$dir"
  mkdir -p "$dir"
  strace -f -c -e "$NOSLEEP" -o "$WORK/$name.strace" "$@" >/dev/null
}
traced_floor() { traced floor "$WORK/fs" "$FLOOR_BIN" walk "$HOST" "$PORT" "$TG" "$WORK/fs"; }
traced_ours() { traced ours "$WORK/os" "$BIN" download-uncounted "$WORK/state" "$TG" "$WORK/os"; }
total() { awk '$NF == "total" { print $4 }' "$1"; }
traced floor.empty "$WORK/fe" "$FLOOR_BIN" walk "$HOST" "$PORT" "$EMPTY" "$WORK/fe"
traced ours.empty "$WORK/oe" "$BIN" download-uncounted "$WORK/state" "$EMPTY" "$WORK/oe"
diffs=()
for r in $(seq "$ROUNDS"); do
  take_turns "$r" traced_floor traced_ours
  fsaved=$(find "$WORK/fs" -type f | wc -l) osaved=$(find "$WORK/os" -type f | wc -l)
  fper=$(ratio "$(($(total "$WORK/floor.strace") - $(total "$WORK/floor.empty.strace")))" "$fsaved")
  oper=$(ratio "$(($(total "$WORK/ours.strace") - $(total "$WORK/ours.empty.strace")))" "$osaved")
  diffs+=("$(awk -v a="$oper" -v b="$fper" 'BEGIN { printf "%.4f", a - b }')")
  printf "strace round %d: harvox %.2f calls per saved article (%d saved), C floor %.2f (%d saved)\n" \
    "$r" "$oper" "$osaved" "$fper" "$fsaved"
done
# By call, from the last round: each side's calls less its empty run's, per saved article.
for side in ours floor; do
  n=$([ "$side" = ours ] && echo "$osaved" || echo "$fsaved")
  echo "$([ "$side" = ours ] && echo harvox || echo "C floor")'s calls per saved article, by call:"
  awk -v n="$n" '
    FNR == NR { if ($NF ~ /^[a-z_0-9]+$/ && $NF != "total") base[$NF] = $4; next }
    $NF ~ /^[a-z_0-9]+$/ && $NF != "total" && $4 ~ /^[0-9]+$/ {
      per = ($4 - base[$NF]) / n
      if (per >= 0.05) printf "  %-16s %6.2f\n", $NF, per
    }' "$WORK/$side.empty.strace" "$WORK/$side.strace"
done
judge --beside "$(printf "harvox %.2f, C floor %.2f in the last round" "$oper" "$fper")" \
  "$CALLS_FIGURE" most 4 "${diffs[@]}"

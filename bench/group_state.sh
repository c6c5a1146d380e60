#!/usr/bin/env bash
# Resume-state benchmark: a run's load and save of "LRU_NG.BIN" for 1,000,
# 10,000 and 30,000 groups (bench_group_state), each as time per group next to
# the time per group at 1,000 measured in the same run, and the ratio.
# Usage: bash bench/group_state.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
BIN="${1:?usage: group_state.sh BUILD_DIR}/bench/bench_group_state"
[ -x "$BIN" ] || { echo "group_state.sh: $BIN not built" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/harvox-groupstate-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"
OUT=$("$BIN" run)
awk -v out="$OUT" '
BEGIN {
  n = split(out, lines, "\n")
  for (i = 1; i <= n; i++) {
    split(lines[i], f, /[ =]/)
    groups[i] = f[2]; secs[i] = f[4]
  }
  base = secs[1] / groups[1]
  for (i = 1; i <= n; i++)
    printf "%6d groups: load + save %8.4f s, %6.2f us per group (%.2fx the time per group at %d)\n",
      groups[i], secs[i], secs[i] / groups[i] * 1e6, secs[i] / groups[i] / base, groups[1]
  printf "time per group at %d / at %d: %.2f (goal: at most 1.5)\n", groups[n], groups[1], secs[n] / groups[n] / base
}'

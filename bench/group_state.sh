#!/usr/bin/env bash
# Resume-state benchmark: a run's load and save of "LRU_NG.BIN" for 1,000,
# 10,000 and 30,000 groups (bench_group_state), in rounds that take each size
# in turn, each as time per group next to the time per group at 1,000 of the
# same round; the ratio at 30,000 is judged on its median.
# Usage: bash bench/group_state.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
BIN="${1:?usage: group_state.sh BUILD_DIR}/bench/bench_group_state"
[ -x "$BIN" ] || { echo "group_state.sh: $BIN not built" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/harvox-groupstate-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"
"$BIN" run

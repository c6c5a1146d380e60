#!/usr/bin/env bash
# Resume-state benchmark: a run's load and save of "LRU_NG.BIN" for 3,000,
# 10,000 and 30,000 groups (bench_group_state), in rounds that take each size
# in turn; the time each group adds from 10,000 to 30,000 against the time
# each adds from 3,000 to 10,000 is judged on its median. The home lies in
# memory (/dev/shm) when there is one, so that the file's sync, the same
# for every size, does not drown the cost that grows with the groups.
# Usage: bash bench/group_state.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
BIN="${1:?usage: group_state.sh BUILD_DIR}/bench/bench_group_state"
[ -x "$BIN" ] || { echo "group_state.sh: $BIN not built" >&2; exit 1; }
BASE=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && BASE=/dev/shm
WORK=$(mktemp -d "$BASE/harvox-groupstate-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"
"$BIN" run

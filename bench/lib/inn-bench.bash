# Sourced by the network benchmarks: checks the benchmark program, starts a
# private INN2 in a work directory (stopped and removed at exit) and creates
# one group. Call: bench_inn_start NAME BUILD_DIR BINARY_NAME
# Sets BIN, WORK, HOST, PORT, PEER and GROUP; `val KEY` reads the server's state.
# Exits 1 (after saying why) when INN2 is not installed.

bench_inn_start() {
  local name=$1 build=$2
  BIN="$build/bench/$3"
  [ -x "$BIN" ] || { echo "$name.sh: $BIN not built" >&2; exit 1; }
  if [ ! -x /usr/lib/news/bin/innd ]; then
    echo "$name.sh: INN2 is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/harvox-${name//_/}-XXXXXX")
  trap 'bash tests/servers/inn-fixture.sh stop "$WORK/state" >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
  bash tests/servers/inn-fixture.sh start "$WORK/state" >/dev/null
  HOST=$(val host); PORT=$(val port); PEER=$(val peer_host)
  GROUP="harvox.bench.${name//_/}.$$"
  INNCONF=$(val innconf) "$(val ctlinnd)" -s -t 20 newgroup "$GROUP" y bench </dev/null
}

val() { sed -n "s/^$1=//p" "$WORK/state/env"; }


# The agent's files and settings stay inside the work directory.
bench_private_home() {
  export TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
  mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"
}

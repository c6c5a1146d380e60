#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb, each part with a fresh home, and
# saves them in docs/screenshots/:
#  - the main window's four pages and the idle activity window, from the
#    program itself (harvox with HARVOX_SCREENSHOTS set);
#  - the newsgroup picker, the Search Groups and Search Filter pages with a
#    search filled in, the activity window during a run and the scheduler
#    dialog, from a run against a private INN2 server started here and
#    stopped again (the end-to-end test program's EndToEnd.DISABLED_Screenshots).
# Usage: scripts/screenshot.sh [build-dir]   (as root: INN2 runs as "news")
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target harvox test_ui_inn

fresh="$(mktemp -d)"
inn_state="$fresh/inn2-state"
inn_started=""
cleanup() {
    if [ -n "$inn_started" ]; then bash tests/servers/inn-fixture.sh stop "$inn_state" || true; fi
    rm -rf "$fresh"
}
trap cleanup EXIT
mkdir -p "$fresh/home" "$fresh/tmp"
mkdir -m 0700 "$fresh/run"
mkdir -p "$fresh/config" "$fresh/data" docs/screenshots
out="$(pwd)/docs/screenshots"

env -u NNTPSERVER HOME="$fresh/home" TMPDIR="$fresh/tmp" \
    XDG_CONFIG_HOME="$fresh/config" XDG_DATA_HOME="$fresh/data" \
    XDG_RUNTIME_DIR="$fresh/run" QT_QPA_PLATFORM=xcb HARVOX_SCREENSHOTS="$out" \
    timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" "$build/ui/harvox"

# The test makes its own home under TMPDIR (and removes it): /tmp keeps the
# paths in the pictures short.
inn_started=1
bash tests/servers/inn-fixture.sh start "$inn_state"
env -u NNTPSERVER HOME="$fresh/home" TMPDIR=/tmp \
    XDG_RUNTIME_DIR="$fresh/run" QT_QPA_PLATFORM=xcb HARVOX_SCREENSHOTS="$out" \
    HARVOX_INN_STATE="$inn_state" \
    timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/test_ui_inn" \
    --gtest_also_run_disabled_tests --gtest_filter='EndToEnd.DISABLED_Screenshots'

ls -1 "$out"/*.png

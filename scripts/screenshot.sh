#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb with a fresh home and saves them
# in docs/screenshots/. The end-to-end test program's EndToEnd.DISABLED_Screenshots
# starts the program as harvox does (the settings, then every window in
# start-up order), against a private INN2 server started here and stopped
# again, and drives it as a user: each main-window picture is the page a
# start of the program shows, or the page a click on its tab shows.
# Usage: scripts/screenshot.sh [build-dir]   (as root or a user with sudo: INN2 runs as "news")
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target test_ui_inn

fresh="$(mktemp -d)"
inn_state="$fresh/inn2-state"
inn_started=""
cleanup() {
    if [ -n "$inn_started" ]; then bash tests/servers/inn-fixture.sh stop "$inn_state" || true; fi
    rm -rf "$fresh"
}
trap cleanup EXIT
mkdir -p "$fresh/home" docs/screenshots
mkdir -m 0700 "$fresh/run"
out="$(pwd)/docs/screenshots"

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

#!/usr/bin/env bash
# Takes screenshots of the main window's four pages and of the activity
# window: builds harvox, starts it under Xvfb with a fresh home, and saves
# the pictures in docs/screenshots/. Usage: scripts/screenshot.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target harvox

fresh="$(mktemp -d)"
trap 'rm -rf "$fresh"' EXIT
mkdir -p "$fresh/home" "$fresh/tmp"
mkdir -m 0700 "$fresh/run"
mkdir -p "$fresh/config" "$fresh/data" docs/screenshots
out="$(pwd)/docs/screenshots"

env -u NNTPSERVER HOME="$fresh/home" TMPDIR="$fresh/tmp" \
    XDG_CONFIG_HOME="$fresh/config" XDG_DATA_HOME="$fresh/data" \
    XDG_RUNTIME_DIR="$fresh/run" QT_QPA_PLATFORM=xcb HARVOX_SCREENSHOTS="$out" \
    timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" "$build/ui/harvox"

ls -1 "$out"/*.png

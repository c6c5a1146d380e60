#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb with a fresh home and saves them
# in docs/screenshots/. The end-to-end test program's EndToEnd.DISABLED_Screenshots
# starts the program as harvox does (the settings, then every window in
# start-up order), against a private INN2 server started here and stopped
# again, and drives it as a user following the README's "First search": each
# main-window picture is the page a start of the program shows, or the page a
# click on its tab shows.
#
# The program runs as a user has it: no TMPDIR and no XDG folders set, so the
# result directory is the default /tmp/harvox-<uid>/NEWS and the search files
# go to ~/.config/harvox. These places start empty and the user's own are not
# touched: the run has a mount namespace of its own (unshare, as root; through
# sudo for another user) in which each of the program's three folders is an
# empty tmpfs. A folder that did not exist is made for that, and removed again.
# Usage: scripts/screenshot.sh [build-dir]   (as root or a user with sudo: INN2 runs as "news")
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
repo="$(pwd)"
self="$repo/scripts/screenshot.sh"

case "${HARVOX_SHOTS_STAGE:-}" in
"")
    cmake -S . -B "$build" -G Ninja >/dev/null
    cmake --build "$build" -j4 --target test_ui_inn
    uid="$(id -u)"
    places=("/tmp/harvox-$uid" "$HOME/.config/harvox" "$HOME/.local/share/harvox")
    made=()
    for p in "${places[@]}"; do
        if [ ! -e "$p" ]; then
            mkdir -p -m 0700 "$p"
            made+=("$p")
        fi
    done
    as_root=()
    [ "$uid" = 0 ] || as_root=(sudo)
    status=0
    "${as_root[@]}" unshare --mount --propagation private \
        env HARVOX_SHOTS_STAGE=mount HARVOX_SHOTS_USER="$(id -un)" HOME="$HOME" \
        bash "$self" "$build" "${places[@]}" || status=$?
    for p in "${made[@]}"; do rmdir "$p" 2>/dev/null || true; done
    exit "$status"
    ;;
mount)
    # Root, in the namespace: the program's folders empty, then the caller again.
    user="$HARVOX_SHOTS_USER"
    for p in "${@:2}"; do
        mount -t tmpfs -o "mode=0700,uid=$(id -u "$user"),gid=$(id -g "$user")" harvox-shots "$p"
    done
    if [ "$user" != root ]; then
        exec runuser -u "$user" -- env HARVOX_SHOTS_STAGE=run HOME="$HOME" bash "$self" "$build"
    fi
    ;;
esac

fresh="$(mktemp -d)"
inn_state="$fresh/inn2-state"
inn_started=""
cleanup() {
    if [ -n "$inn_started" ]; then bash tests/servers/inn-fixture.sh stop "$inn_state" || true; fi
    rm -rf "$fresh"
}
trap cleanup EXIT
mkdir -p "$fresh/home" "$fresh/tmp" docs/screenshots
mkdir -m 0700 "$fresh/run"
out="$repo/docs/screenshots"

# The test program's own files (its test homes) stay under $fresh; the program
# itself gets the user's home (HARVOX_SCREENSHOT_HOME) without TMPDIR or XDG
# folders.
inn_started=1
bash tests/servers/inn-fixture.sh start "$inn_state"
env -u NNTPSERVER -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$fresh/home" TMPDIR="$fresh/tmp" \
    XDG_RUNTIME_DIR="$fresh/run" QT_QPA_PLATFORM=xcb HARVOX_SCREENSHOTS="$out" \
    HARVOX_SCREENSHOT_HOME="$HOME" HARVOX_INN_STATE="$inn_state" \
    timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/test_ui_inn" \
    --gtest_also_run_disabled_tests --gtest_filter='EndToEnd.DISABLED_Screenshots'

ls -1 "$out"/*.png

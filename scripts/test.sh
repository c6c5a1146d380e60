#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build, then
# the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
# The private INN2 server of the tests runs as user "news": for anyone but root
# through sudo, which is asked for once here when it wants a password; the one
# password then serves the install and the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
# A cached timestamp is no sudo without password (-k: not looked at).
if [ "$(id -u)" != 0 ] && ! sudo -n -k -u news true 2>/dev/null; then
  command -v sudo >/dev/null || { echo "test.sh: run it as root, or install sudo: the tests' INN2 runs as user news" >&2; exit 1; }
  echo "test.sh: the tests' INN2 runs as user news through sudo"
  sudo -v
  # sudo's timestamp would run out during a long build (15 minutes by
  # default): it is renewed every 30 seconds until this script ends, however
  # it ends.
  ( while sleep 30 && kill -0 "$$" 2>/dev/null; do sudo -n -v 2>/dev/null || exit 0; done ) &
  keep_sudo=$!
  trap 'kill "$keep_sudo" 2>/dev/null || true' EXIT
fi
bash scripts/install-deps.sh --tests
JOBS=$(nproc)

run_suite() {  # build-dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" --timeout 600)
}

run_suite build -DCMAKE_BUILD_TYPE=Release -DHARVOX_TESTS=ON -DHARVOX_BENCH=ON
# The sanitizer build runs the tests and nothing else: line tables (-g1) are
# all its reports need, and the benchmarks are built by the normal build.
if [ "${HARVOX_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DHARVOX_SANITIZE=ON -DHARVOX_TESTS=ON -DHARVOX_BENCH=OFF \
              -DCMAKE_CXX_FLAGS_DEBUG=-g1
fi

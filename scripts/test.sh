#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build, then
# the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
# The private INN2 server of the tests runs as user "news": for anyone but root
# through sudo, which is asked for once here when it wants a password.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
if [ "$(id -u)" != 0 ] && ! sudo -n -u news true 2>/dev/null; then
  command -v sudo >/dev/null || { echo "test.sh: run it as root, or install sudo: the tests' INN2 runs as user news" >&2; exit 1; }
  echo "test.sh: the tests' INN2 runs as user news through sudo"
  sudo -v
fi
JOBS=$(nproc)

run_suite() {  # build-dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" --timeout 600)
}

run_suite build -DCMAKE_BUILD_TYPE=Release -DHARVOX_TESTS=ON -DHARVOX_BENCH=ON
if [ "${HARVOX_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DHARVOX_SANITIZE=ON -DHARVOX_TESTS=ON -DHARVOX_BENCH=OFF
fi

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the program, its
# tests and the benchmarks built with AddressSanitizer and
# UndefinedBehaviorSanitizer, whose tests also compile each source alone
# (syntax only). The private
# INN2 server of the tests runs as user "news": for anyone but root through
# sudo, which is asked for once here when it wants a password; the one
# password then serves the install and the whole run.
#
# However the run ends (done, failed, Ctrl-C, SIGTERM, SIGHUP), every process
# it started has the signal, the tests' INN2 is stopped, the run's temporary
# folder (TMPDIR of the builds and tests) is removed, and a sudo timestamp
# the run made is dropped.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every step runs in the background in a process group of its own while the
# script waits for it: a signal runs the trap at once, and the trap hands it
# on to the step's whole group.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/harvox-test-run.XXXXXX")
step=""       # process group of the step that runs
keeper=""     # process group of the loop that renews sudo's timestamp
drop_sudo=""  # set when the timestamp is the run's own
started_on=0  # the terminal the script started on

# "${own_group[@]}" CMD... &: CMD in a process group of its own (the group's
# id is its pid), with SIGINT and SIGQUIT back to their defaults, which bash
# has a background job ignore
own_group=(perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; setpgrp(0, 0) or die "setpgrp: $!\n";
                    exec { $ARGV[0] } @ARGV or die "$ARGV[0]: $!\n"')

# true while the process PID, or one of its group PID, lives (zombies aside)
group_alive() {
  local f line state ppid pgrp
  for f in /proc/[0-9]*/stat; do
    { read -r line <"$f"; } 2>/dev/null || continue
    read -r state ppid pgrp _ <<<"${line##*) }"
    [ "$state" != Z ] || continue
    [ "$pgrp" = "$1" ] || [ "${f//[^0-9]/}" = "$1" ] && return 0
  done
  return 1
}

# ends the group PGID with SIGNAL, after 10 seconds with SIGKILL
end_group() {  # PGID SIGNAL
  local i
  group_alive "$1" || return 0
  # (a step not yet in its group has the signal itself)
  kill -s "$2" -- "-$1" 2>/dev/null || kill -s TERM "$1" 2>/dev/null || true
  kill -s CONT -- "-$1" 2>/dev/null || true
  for i in $(seq 1 100); do
    group_alive "$1" || return 0
    sleep 0.1
  done
  kill -s KILL -- "-$1" 2>/dev/null || kill -s KILL "$1" 2>/dev/null || true
}

# the controlling terminal of this script (0 for none)
terminal() {
  local line
  read -r line </proc/$$/stat
  read -r _ _ _ _ tty _ <<<"${line##*) }"
  echo "$tty"
}

finish() {
  trap '' INT TERM HUP
  set +e
  if [ -n "$step" ]; then end_group "$step" TERM; wait "$step" 2>/dev/null; fi
  # A closed terminal takes sudo's timestamp with it: a sudo call now would
  # fail for want of a password. The fixture then stops its instances itself
  # once this script is gone.
  local d sudo_usable=1
  if [ "$(id -u)" != 0 ] && [ "$started_on" != 0 ] && [ "$(terminal)" = 0 ]; then sudo_usable=""; fi
  if [ -n "$sudo_usable" ]; then
    for d in build build-asan; do
      if [ -d "$d/inn2-state" ]; then
        bash tests/servers/inn-fixture.sh stop "$PWD/$d/inn2-state" >/dev/null 2>&1
      fi
    done
    # and those of the fixture's own tests, in the run's temporary folder
    while IFS= read -r d; do
      bash tests/servers/inn-fixture.sh stop "${d%/instance}" >/dev/null 2>&1
    done < <(find "$run_tmp" -name instance -type f 2>/dev/null)
  fi
  if [ -n "$keeper" ]; then end_group "$keeper" TERM; wait "$keeper" 2>/dev/null; fi
  [ -z "$drop_sudo" ] || [ -z "$sudo_usable" ] || sudo -k
  rm -rf "$run_tmp"
}

on_signal() {  # SIGNAL
  trap '' INT TERM HUP
  if [ -n "$step" ]; then end_group "$step" "$1"; wait "$step" 2>/dev/null || true; step=""; fi
  finish
  trap - EXIT "$1"
  kill -s "$1" "$$"
}

trap finish EXIT
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
trap 'on_signal HUP' HUP

# CMD... as a step, waited for; what it left running is ended
run_step() {
  local status=0
  "${own_group[@]}" "$@" &
  step=$!
  wait "$step" || status=$?
  end_group "$step" TERM
  step=""
  return "$status"
}

export TMPDIR=$run_tmp
# the tests' INN2 instances end with this run at the latest
export HARVOX_RUN_PID=$$
started_on=$(terminal)

if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || { echo "test.sh: run it as root, or install sudo: the tests' INN2 runs as user news" >&2; exit 1; }
  # Whether sudo wants a password is not tried with -n (a refusal is logged
  # and mailed as a failed attempt): sudo runs the helper only when it wants
  # one, and the helper asks for it on the terminal.
  HARVOX_SUDO_ASKED=$run_tmp/sudo-asked SUDO_ASKPASS=$PWD/scripts/sudo-askpass.sh sudo -A -v
  [ ! -e "$run_tmp/sudo-asked" ] || drop_sudo=1
  # sudo's timestamp would run out during a long build (15 minutes by
  # default): it is renewed every 30 seconds until this script ends.
  "${own_group[@]}" bash -c 'while sleep 30 && kill -0 "$1" 2>/dev/null; do sudo -n -v 2>/dev/null || exit 0; done' \
    keep-sudo "$$" &
  keeper=$!
fi
run_step bash scripts/install-deps.sh --tests
export JOBS=$(nproc)

run_suite() {  # build-dir, extra cmake args...
  local dir=$1 out
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  # A second run with nothing changed builds nothing.
  cmake -S . -B "$dir" >/dev/null
  out=$(cmake --build "$dir" -j "$JOBS")
  if ! grep -qx 'ninja: no work to do.' <<<"$out"; then
    printf 'test.sh: a second configure and build of %s with nothing changed built again:\n%s\n' "$dir" "$out" >&2
    return 1
  fi
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" --timeout 600)
}
export -f run_suite

# The tests run under the sanitizers, which find more than a normal build
# would (HARVOX_SKIP_SANITIZE=1: in a normal build instead). The benchmarks
# are built there too, so that they are known to build; bench/run.sh makes a
# normal build of its own. Built in batches, the test sources_alone compiles
# each source on its own, syntax only: a source that builds only in a batch
# with another (an include it misses) fails there, at a fraction of the cost
# of a build file by file.
if [ "${HARVOX_SKIP_SANITIZE:-0}" = 1 ]; then
  run_step bash -c 'set -euo pipefail; run_suite "$@"' run_suite build \
              -DCMAKE_BUILD_TYPE=Release -DHARVOX_TESTS=ON -DHARVOX_BENCH=ON -DHARVOX_CHECK_ALONE=ON
else
  # line tables (-g1) are all the sanitizers' reports need
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    run_step bash -c 'set -euo pipefail; run_suite "$@"' run_suite build-asan \
              -DCMAKE_BUILD_TYPE=Debug -DHARVOX_SANITIZE=ON -DHARVOX_TESTS=ON -DHARVOX_BENCH=ON \
              -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DHARVOX_UNITY=ON -DHARVOX_CHECK_ALONE=ON
fi

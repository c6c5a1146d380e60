#!/usr/bin/env bash
# Installs the Debian packages that are missing.
#
#   install-deps.sh --run     what building and running harvox needs
#   install-deps.sh --tests   that, and what the tests and benchmarks need, INN2
#                             among them (the default, without an option)
#
# With --tests the system's own INN2 service (and exim4 and cron, when this run
# brought them in as INN2's mail transport and the runner of its nightly and
# hourly jobs) is disabled at boot: the tests run a private INN2 of their own,
# and nothing is to listen on port 119 after a reboot.
# Idempotent: when all is in place it only checks (well under a second).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

RUN_PKGS=(build-essential g++ cmake ninja-build pkg-config
          qt6-base-dev libgl-dev fonts-dejavu-core libsodium-dev xdg-utils)
TEST_PKGS=(libgtest-dev libgmock-dev googletest libbenchmark-dev
           xvfb xauth openssl python3 grep ripgrep inn2-inews strace)

case "${1:---tests}" in
  --run) PKGS=("${RUN_PKGS[@]}"); TESTS="" ;;
  --tests) PKGS=("${RUN_PKGS[@]}" "${TEST_PKGS[@]}"); TESTS=1 ;;
  *) echo "usage: $0 [--run|--tests]" >&2; exit 2 ;;
esac

# true when every named package is installed
installed() {
  local n
  n=$(dpkg-query -W -f='${db:Status-Abbrev}\n' "$@" 2>/dev/null | grep -c '^ii' || true)
  [ "$n" -eq $# ]
}

# true when SERVICE starts at boot (systemd unit or System V links)
boot_enabled() {
  if command -v systemctl >/dev/null; then
    [ "$(systemctl is-enabled "$1" 2>/dev/null || true)" = enabled ] && return 0
  fi
  compgen -G "/etc/rc[2-5].d/S[0-9][0-9]$1" >/dev/null
}

# true when the system's own innd runs (not one of the tests' instances)
system_innd_runs() {
  local pid
  pid=$(head -c 32 /run/news/innd.pid 2>/dev/null | tr -dc 0-9) || true
  [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/lib/news/bin/innd ]
}

# The system's INN2 stays installed but does not start at boot; a system innd
# that runs is somebody's news server and is left alone.
inn2_to_disable() {
  [ -n "$TESTS" ] && boot_enabled inn2 && ! system_innd_runs
}

if installed "${PKGS[@]}" && { [ -z "$TESTS" ] || installed inn2; } && ! inn2_to_disable; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
APT=($SUDO apt-get -y -q --no-install-recommends -o DPkg::Lock::Timeout=600
     -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)

disable_at_boot() {
  if command -v systemctl >/dev/null; then $SUDO systemctl disable --quiet "$1" >/dev/null 2>&1 || true; fi
  if [ -x "/etc/init.d/$1" ]; then $SUDO update-rc.d "$1" disable >/dev/null 2>&1 || true; fi
}

had_exim4=""
installed exim4-base && had_exim4=1
had_cron=""
installed cron && had_cron=1

if ! installed "${PKGS[@]}" || { [ -n "$TESTS" ] && ! installed inn2; }; then
  # Keep package scripts from starting daemons (innd, exim4, cron) during the install.
  made_policy=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod 755 /usr/sbin/policy-rc.d
    made_policy=1
  fi
  trap '[ -n "$made_policy" ] && $SUDO rm -f /usr/sbin/policy-rc.d' EXIT

  $SUDO apt-get -q -o DPkg::Lock::Timeout=600 update
  "${APT[@]}" install "${PKGS[@]}"
  if [ -n "$TESTS" ]; then
    # inn2's post-install step fails on a host name without a domain; inn.conf
    # comes with inn2-inews, so give it a domain before inn2 is configured.
    if ! grep -q '^domain:' /etc/news/inn.conf; then
      echo 'domain: localdomain' | $SUDO tee -a /etc/news/inn.conf >/dev/null
      echo "install-deps: added \"domain: localdomain\" to /etc/news/inn.conf, as inn2's set-up stops on a host name without a domain (the tests' INN2 has a configuration of its own)"
    fi
    "${APT[@]}" install inn2
  fi
  installed "${PKGS[@]}"
  [ -z "$TESTS" ] || installed inn2
fi

if inn2_to_disable; then
  services=(inn2)
  disable_at_boot inn2
  # What the inn2 install brought with it: its mail transport and the runner
  # of its nightly and hourly jobs.
  for extra in exim4 cron; do
    had=had_$extra
    package=$extra
    [ "$extra" = exim4 ] && package=exim4-base
    if [ -z "${!had}" ] && installed "$package" && boot_enabled "$extra"; then
      disable_at_boot "$extra"
      services+=("$extra")
    fi
  done
  case ${#services[@]} in
    1) what="inn2 service no longer starts" ;;
    2) what="${services[0]} and ${services[1]} services no longer start" ;;
    *) what="${services[0]}, ${services[1]} and ${services[2]} services no longer start" ;;
  esac
  echo "install-deps: the system's $what at boot (installed, not removed): the tests run their own INN2, and nothing is to listen on port 119"
fi

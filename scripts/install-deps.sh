#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: when all are present it only checks (well under a second).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
PKGS=(build-essential g++ cmake ninja-build pkg-config
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      qt6-base-dev libgl-dev fonts-dejavu-core libsodium-dev
      xvfb xauth openssl python3 grep inn2-inews)

installed() {
  local p s
  for p in "$@"; do
    s=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    [ "${s:0:2}" = "ii" ] || return 1
  done
}

if installed "${PKGS[@]}" inn2; then exit 0; fi

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
APT=($SUDO apt-get -y -q --no-install-recommends -o DPkg::Lock::Timeout=600
     -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)

# Keep package scripts from starting daemons (innd, cron) during the install.
made_policy=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod 755 /usr/sbin/policy-rc.d
  made_policy=1
fi
trap '[ -n "$made_policy" ] && $SUDO rm -f /usr/sbin/policy-rc.d' EXIT

$SUDO apt-get -q -o DPkg::Lock::Timeout=600 update
"${APT[@]}" install "${PKGS[@]}"
# inn2's post-install step fails on a host name without a domain; inn.conf comes
# with inn2-inews, so give it a domain before inn2 is configured.
if ! grep -q '^domain:' /etc/news/inn.conf; then
  echo 'domain: localdomain' | $SUDO tee -a /etc/news/inn.conf >/dev/null
fi
"${APT[@]}" install inn2
installed "${PKGS[@]}" inn2

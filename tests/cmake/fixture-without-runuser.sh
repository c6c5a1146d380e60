#!/usr/bin/env bash
# As root, the tests' INN2 fixture started with a PATH that lacks runuser
# fails and says so, and leaves no instance behind.
#   fixture-without-runuser.sh FIXTURE     exit 77 (skipped) when not root
set -u
fixture=$1
[ "$(id -u)" = 0 ] || { echo "not root: the fixture uses sudo, not runuser"; exit 77; }
[ -x /usr/lib/news/bin/innd ] || { echo "INN2 is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/fixture-path.XXXXXX")
trap 'bash "$fixture" stop "$work/state" >/dev/null 2>&1; rm -rf "$work"' EXIT

# every command of PATH but runuser, the first of each name
mkdir "$work/bin"
declare -A seen=([runuser]=1)
targets=()
IFS=: read -r -a dirs <<<"$PATH"
for d in "${dirs[@]}"; do
  for f in "$d"/*; do
    name=${f##*/}
    [ -z "${seen[$name]:-}" ] && [ -x "$f" ] && [ ! -d "$f" ] || continue
    seen[$name]=1
    targets+=("$f")
  done
done
ln -s -t "$work/bin" -- "${targets[@]}"

status=0
err=$(PATH=$work/bin /bin/bash "$fixture" start "$work/state" 2>&1 >/dev/null) || status=$?
if [ "$status" = 0 ]; then
  echo "FAIL: the fixture started without runuser on PATH"
  exit 1
fi
if ! grep -q 'runuser is not on PATH' <<<"$err"; then
  printf 'FAIL: the failure does not name runuser:\n%s\n' "$err"
  exit 1
fi
if [ -n "$(ls -A "$work/state" 2>/dev/null)" ]; then
  echo "FAIL: the failed start left files in its state directory: $(ls -A "$work/state")"
  exit 1
fi
printf 'ok: %s\n' "$err"

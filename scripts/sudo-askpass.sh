#!/bin/sh
# sudo's password helper for scripts/test.sh (sudo -A). sudo runs it only when
# it wants a password: the file HARVOX_SUDO_ASKED then tells the script that
# the timestamp is the run's own. The password is read from the terminal.
if ! { : </dev/tty; } 2>/dev/null; then
  echo "test.sh: sudo wants a password, and there is no terminal to ask for it" >&2
  exit 1
fi
# once, before the first of sudo's prompts
if [ -n "${HARVOX_SUDO_ASKED:-}" ] && [ ! -e "$HARVOX_SUDO_ASKED" ]; then
  : >"$HARVOX_SUDO_ASKED"
  echo "test.sh: the tests' INN2 runs as user news through sudo" >/dev/tty
fi
# Echo is off before the prompt shows, so nothing typed at once is seen, and
# the terminal's settings come back however the helper ends.
saved=$(stty -g </dev/tty 2>/dev/null) || saved=""
restore() {
  if [ -n "$saved" ]; then stty "$saved" </dev/tty 2>/dev/null; else stty echo </dev/tty 2>/dev/null; fi
}
trap 'restore' EXIT
trap 'restore; trap - EXIT; exit 129' HUP
trap 'restore; trap - EXIT; exit 130' INT
trap 'restore; trap - EXIT; exit 131' QUIT
trap 'restore; trap - EXIT; exit 143' TERM
stty -echo </dev/tty 2>/dev/null
printf '%s' "${1:-Password: }" >/dev/tty
IFS= read -r password </dev/tty
status=$?
restore
printf '\n' >/dev/tty
[ "$status" = 0 ] || exit 1
printf '%s\n' "$password"

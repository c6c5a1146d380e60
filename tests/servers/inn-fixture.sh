#!/usr/bin/env bash
# A private INN2 news server for the tests, wholly inside one state directory.
#
#   inn-fixture.sh start STATE_DIR   build a fresh instance, start it, write STATE_DIR/env
#   inn-fixture.sh stop  STATE_DIR   stop the instance's processes, remove the instance
#
# innd listens on a free 127.0.0.1 port and hands every client from 127.0.0.1 to a
# reader (nnrpd), so reader commands work without MODE READER. Only 127.0.0.2 is a
# feeding peer (IHAVE / streaming TAKETHIS, used by the tests to seed articles fast).
# A second nnrpd in daemon mode, on its own port, requires AUTHINFO USER/PASS.
# Nothing under /etc/news or /var/spool/news is read or written: every INN tool is
# pointed at the instance by INNCONF.
#
# innd runs only as the user "news", so what touches the instance (building it,
# starting and stopping innd and nnrpd, removing it) runs as news: through
# runuser for root, through `sudo -n -u news` for anyone else. The state
# directory stays the caller's. For a caller other than root the instance is in
# /tmp/harvox-inn.* (news cannot write into the caller's directories) and
# STATE_DIR/ctlinnd runs INN's ctlinnd as news.
set -euo pipefail

BIN=/usr/lib/news/bin
NEWS_USER=news
MARK=.harvox-inn-instance
SELF=$(readlink -f "$0")

die() { echo "inn-fixture: $*" >&2; exit 1; }

usage() { echo "usage: $0 start|stop STATE_DIR" >&2; exit 2; }

# CMD... as the news user
as_news() {
  if [ "$(id -u)" = 0 ]; then runuser -u "$NEWS_USER" -- "$@"
  else sudo -n -u "$NEWS_USER" -- "$@"; fi
}

# this script's own SUBCOMMAND ARGS... as the news user, from / (news need not
# be able to read the script's folder or the current one)
script_as_news() {
  local text
  text=$(cat "$SELF")
  (cd / && as_news bash -c "$text" inn-fixture "$@")
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# value of KEY in an env file ("" when absent)
env_value() {
  local file=$1 key=$2 line
  [ -f "$file" ] || return 0
  while IFS= read -r line; do
    if [ "${line%%=*}" = "$key" ]; then printf '%s' "${line#*=}"; return 0; fi
  done <"$file"
}

# a name this script gives an instance in /tmp
tmp_instance_name() { [[ "$1" =~ ^/tmp/harvox-inn\.[0-9A-Za-z]+$ ]]; }

# an instance directory this script made: absolute, no "..", with its mark
instance_dir() {
  case "$1" in */../* | */.. | *[[:space:]]*) return 1 ;; /*) ;; *) return 1 ;; esac
  [ -f "$1/$MARK" ] && [ ! -L "$1" ]
}

# ---- run as news -------------------------------------------------------------

# true when PID is a live innd/nnrpd of the instance whose config is CONF
ours() {
  local pid=$1 conf=$2 exe
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || return 1
  case "$exe" in "$BIN/innd" | "$BIN/nnrpd") ;; *) return 1 ;; esac
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "INNCONF=$conf"
}

# every live innd/nnrpd of the instance whose config is CONF (readers forked
# per client included): found by their environment, so also those of a start
# that was interrupted before it recorded them
instance_pids() {
  local conf=$1 d comm
  for d in /proc/[0-9]*; do
    { read -r comm <"$d/comm"; } 2>/dev/null || continue
    case "$comm" in innd | nnrpd) ours "${d#/proc/}" "$conf" && echo "${d#/proc/}" ;; esac
  done
  return 0
}

# stop the instance in INN_DIR: only its own processes
stop_instance() {
  local inn_dir=$1 conf=$1/etc/inn.conf pids=() p i alive port
  while read -r p; do [ -n "$p" ] && pids+=("$p"); done < <(instance_pids "$conf")
  [ ${#pids[@]} -eq 0 ] && return 0
  kill -TERM "${pids[@]}" 2>/dev/null || true
  # innd notices the signal only when its select() returns: wake it with a connection
  port=$(sed -n 's/^port: *\([0-9]*\)$/\1/p' "$conf" 2>/dev/null | head -1)
  [ -n "$port" ] && listening "$port" || true
  for i in $(seq 1 60); do
    alive=()
    for p in "${pids[@]}"; do ours "$p" "$conf" && alive+=("$p"); done
    [ ${#alive[@]} -eq 0 ] && return 0
    sleep 0.05
  done
  kill -KILL "${alive[@]}" 2>/dev/null || true
}

# a port in 20000..32767 (below the ephemeral range) that nobody listens on
pick_port() {
  local p
  while :; do
    p=$((20000 + (RANDOM * 32768 + RANDOM) % 12768))
    listening "$p" || { echo "$p"; return; }
  done
}

write_config() {  # INN_DIR PORT
  local d=$1 port=$2
  cat >"$d/etc/inn.conf" <<EOF
domain:             test.invalid
pathhost:           harvox-test.invalid
fromhost:           test.invalid
server:             127.0.0.1
port:               $port
bindaddress:        127.0.0.1
organization:       "Harvox test server"
mta:                "/bin/true %s"
mailcmd:            /bin/true
ovmethod:           tradindexed
hismethod:          hisv6
enableoverview:     true
useoverchan:        false
storeonxref:        true
wireformat:         true
artcutoff:          0
pgpverify:          false
doinnwatch:         false
docnfsstat:         false
status:             0
timer:              0
logstatus:          false
htmlstatus:         false
noreader:           false
readerswhenstopped: true
nnrpdloadlimit:     0
maxconnections:     0
nicekids:           0
nicennrpd:          0
wipcheck:           5
wipexpire:          10
maxartsize:         0
localmaxartsize:    0
clienttimeout:      600
peertimeout:        600
pathnews:           /usr/lib/news
pathbin:            $BIN
pathcontrol:        $BIN/control
pathfilter:         $d/filter
pathetc:            $d/etc
pathdb:             $d/db
pathrun:            $d/run
pathlog:            $d/log
pathhttp:           $d/http
pathspool:          $d/spool
patharticles:       $d/spool/articles
pathoverview:       $d/spool/overview
patharchive:        $d/spool/archive
pathoutgoing:       $d/spool/outgoing
pathincoming:       $d/spool/incoming
pathtmp:            $d/spool/incoming/tmp
EOF
}

build_instance() {  # INN_DIR USER PASS
  local d=$1 user=$2 pass=$3
  umask 022
  mkdir -p "$d"/{etc,db,log,run,http,filter,spool/{articles,overview,archive,outgoing,incoming/tmp,innfeed}}
  : >"$d/$MARK"
  chmod 755 "$d"

  cat >"$d/etc/incoming.conf" <<'EOF'
streaming:       true
max-connections: 16
peer seeder {
  hostname: "127.0.0.2"
}
EOF
  echo 'ME:*::' >"$d/etc/newsfeeds"
  cat >"$d/etc/storage.conf" <<'EOF'
method tradspool {
    newsgroups: *
    class: 0
}
EOF
  printf '/remember/:1\n*:A:never:never:never\n' >"$d/etc/expire.ctl"

  # readers of innd's own port: anyone may read and post
  cat >"$d/etc/readers.conf" <<'EOF'
auth "anyone" {
    hosts: "*"
    default: "<anon>"
}
access "anyone" {
    users: "*"
    newsgroups: "*"
    access: RPAIN
}
EOF
  # the daemon reader: AUTHINFO USER/PASS against a password file
  cat >"$d/etc/readers-auth.conf" <<EOF
auth "passwd" {
    hosts: "*"
    auth: "ckpasswd -f $d/etc/passwd.nntp"
}
access "authed" {
    users: "$user"
    newsgroups: "*"
    access: RPAIN
}
EOF
  printf '%s:%s\n' "$user" "$(openssl passwd -5 -stdin <<<"$pass")" >"$d/etc/passwd.nntp"

  : >"$d/etc/control.ctl"
  : >"$d/etc/moderators"
  : >"$d/etc/distributions"
  printf 'control 0000000000 0000000001 n\ncontrol.cancel 0000000000 0000000001 n\njunk 0000000000 0000000001 y\n' >"$d/db/active"
  : >"$d/db/active.times"
  : >"$d/db/newsgroups"
  : >"$d/db/history"
  write_config "$d" 119
  chmod 640 "$d/etc/passwd.nntp"
  (cd "$d/db" && INNCONF="$d/etc/inn.conf" "$BIN/makedbz" -i -o -s 10000)
}

# Builds the instance in INN_DIR (the password on standard input), starts innd
# and the authenticating nnrpd, and prints their ports and pids as key=value
# lines. Their own output goes to standard error.
serve() {  # INN_DIR USER [RUN_PID RUN_START]
  local inn_dir=$1 user=$2 pass
  IFS= read -r pass
  build_instance "$inn_dir" "$user" "$pass"
  export INNCONF=$inn_dir/etc/inn.conf

  local port auth_port="" attempt ok="" pid i
  for attempt in 1 2 3 4 5; do
    port=$(pick_port)
    write_config "$inn_dir" "$port"
    rm -f "$inn_dir/run/innd.pid"
    # in the foreground of its own session: a port taken meanwhile ends it at once
    # (-N: no Perl/Python filters)
    setsid "$BIN/innd" -d -N -P "$port" </dev/null >&2 2>&1 &
    pid=$!
    for i in $(seq 1 200); do
      ours "$pid" "$INNCONF" || break
      if [ -S "$inn_dir/run/control" ] && "$BIN/ctlinnd" -t 2 mode >/dev/null 2>&1; then ok=1; break; fi
      sleep 0.05
    done
    [ -n "$ok" ] && break
    kill -KILL "$pid" 2>/dev/null || true
    stop_instance "$inn_dir"
  done
  [ -n "$ok" ] || die "innd did not come up"
  [ -f "$inn_dir/run/innd.pid" ] || echo "$pid" >"$inn_dir/run/innd.pid"

  ok=""
  for attempt in 1 2 3 4 5; do
    auth_port=$(pick_port)
    [ "$auth_port" != "$port" ] || continue
    "$BIN/nnrpd" -D -b 127.0.0.1 -p "$auth_port" -c "$inn_dir/etc/readers-auth.conf" \
      </dev/null >&2 2>&1 || continue
    for i in $(seq 1 100); do
      if listening "$auth_port" && [ -f "$inn_dir/run/nnrpd-$auth_port.pid" ]; then ok=1; break; fi
      sleep 0.05
    done
    [ -n "$ok" ] && break
  done
  if [ -z "$ok" ]; then stop_instance "$inn_dir"; die "the authenticating nnrpd did not come up"; fi
  listening "$port" || { stop_instance "$inn_dir"; die "innd does not answer on port $port"; }

  if [ -n "${3:-}" ]; then
    # out of the caller's process group and session: it outlives the run
    setsid bash -c "$BASH_EXECUTION_STRING" inn-fixture _watch "$inn_dir" "$3" "$4" \
      </dev/null >/dev/null 2>&1 &
  fi

  echo "port=$port"
  echo "auth_port=$auth_port"
  echo "innd_pid=$(cat "$inn_dir/run/innd.pid")"
  echo "nnrpd_pid=$(cat "$inn_dir/run/nnrpd-$auth_port.pid")"
}

# Stops the instance and removes what it can of it; a directory a start made
# but left before marking it is removed when empty.
unserve() {  # INN_DIR
  if ! instance_dir "$1"; then
    if tmp_instance_name "$1" && [ ! -L "$1" ]; then rmdir "$1" 2>/dev/null || true; fi
    return 0
  fi
  stop_instance "$1"
  rm -rf "$1" 2>/dev/null || true
}

# the start time of process PID ("" when it is gone)
start_time() {
  local line
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 0
  line=${line##*) }
  set -- $line
  echo "${20}"
}

# Stops and removes the instance once the run that started it (the process
# RUN_PID, started at RUN_START) is gone; ends by itself when the instance goes.
# A run that lost its terminal cannot reach news through sudo any more.
watch_run() {  # INN_DIR RUN_PID RUN_START
  while [ -f "$1/$MARK" ]; do
    if [ "$(start_time "$2")" != "$3" ]; then
      unserve "$1"
      return 0
    fi
    sleep 1
  done
}

# ---- run as the caller ----------------------------------------------------------

# stop an instance (as news) and remove it
stop_dir() {
  local d=$1
  if instance_dir "$d"; then
    script_as_news _unserve "$d" || true
    rm -rf "$d" 2>/dev/null || true
    [ ! -e "$d" ] || echo "inn-fixture: could not remove $d" >&2
  elif tmp_instance_name "$d" && [ -d "$d" ]; then
    script_as_news _unserve "$d" || true  # the empty one of a start interrupted early
  fi
}

# stop what a state directory describes and remove it
stop_state() {
  local env=$STATE_DIR/env inn_dir
  inn_dir=$(env_value "$env" inn_dir)
  [ -n "$inn_dir" ] || inn_dir=$(head -c 4096 "$STATE_DIR/instance" 2>/dev/null || true)
  [ -n "$inn_dir" ] || inn_dir=$STATE_DIR/inn
  stop_dir "$inn_dir"
  # an instance of the state dir itself (when an earlier run placed it elsewhere)
  stop_dir "$STATE_DIR/inn"
  # only what start wrote, then the directory itself when that leaves it empty
  rm -rf "$STATE_DIR/inn" "$STATE_DIR/env" "$STATE_DIR/instance" "$STATE_DIR/env.tmp" \
    "$STATE_DIR/innd.out" "$STATE_DIR/nnrpd.out" "$STATE_DIR/ctlinnd" 2>/dev/null || true
  rmdir "$STATE_DIR" 2>/dev/null || true
}

# INN's control socket path must fit a sockaddr_un, and the news user must reach it
usable_inside() {
  local d=$1
  [ ${#d} -le 80 ] || return 1
  runuser -u "$NEWS_USER" -- test -x "$(dirname "$d")" 2>/dev/null
}

start() {
  [ -x "$BIN/innd" ] || die "INN2 is not installed ($BIN/innd missing); run scripts/install-deps.sh --tests"
  command -v openssl >/dev/null || die "openssl is missing"
  local root=""
  [ "$(id -u)" = 0 ] && root=1
  if [ -n "$root" ]; then
    command -v runuser >/dev/null ||
      die "innd runs only as user $NEWS_USER, which root becomes through runuser, and runuser is not on PATH ($PATH): add its folder (/usr/sbin on Debian) to PATH"
  else
    command -v sudo >/dev/null ||
      die "innd runs only as user $NEWS_USER: run as root, or install sudo"
    sudo -n -u "$NEWS_USER" -- true 2>/dev/null ||
      die "innd runs only as user $NEWS_USER, and \`sudo -n -u $NEWS_USER\` is refused (run \`sudo -v\` first, or run as root)"
  fi

  stop_state
  mkdir -p "$STATE_DIR"

  local inn_dir=$STATE_DIR/inn
  if [ -n "$root" ] && usable_inside "$inn_dir"; then
    chmod 755 "$STATE_DIR"
    mkdir "$inn_dir"
    chown "$NEWS_USER:$NEWS_USER" "$inn_dir"
    printf '%s' "$inn_dir" >"$STATE_DIR/instance"
  else
    # The name is recorded before news makes the directory (and its mark):
    # a stop after a start interrupted at any point finds it.
    local attempt candidate
    inn_dir=""
    for attempt in 1 2 3 4 5 6 7 8; do
      candidate=/tmp/harvox-inn.$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
      printf '%s' "$candidate" >"$STATE_DIR/instance"
      if (cd / && as_news sh -c 'mkdir -m 755 "$1" && : >"$1/$2"' sh "$candidate" "$MARK") 2>/dev/null; then
        inn_dir=$candidate
        break
      fi
    done
    [ -n "$inn_dir" ] || die "cannot make an instance directory as $NEWS_USER"
  fi

  local user=harvoxtest pass out
  pass=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  # HARVOX_RUN_PID: the test run (scripts/test.sh) whose end also ends the instance
  local run=()
  if [[ "${HARVOX_RUN_PID:-}" =~ ^[0-9]+$ ]] && [ -n "$(start_time "$HARVOX_RUN_PID")" ]; then
    run=("$HARVOX_RUN_PID" "$(start_time "$HARVOX_RUN_PID")")
  fi
  if ! out=$(printf '%s\n' "$pass" | script_as_news _serve "$inn_dir" "$user" "${run[@]}" 2>>"$STATE_DIR/innd.out"); then
    cat "$STATE_DIR/innd.out" >&2 2>/dev/null || true
    stop_dir "$inn_dir"
    die "INN2 did not start"
  fi
  local port auth_port innd_pid nnrpd_pid
  port=$(sed -n 's/^port=//p' <<<"$out")
  auth_port=$(sed -n 's/^auth_port=//p' <<<"$out")
  innd_pid=$(sed -n 's/^innd_pid=//p' <<<"$out")
  nnrpd_pid=$(sed -n 's/^nnrpd_pid=//p' <<<"$out")
  local innconf=$inn_dir/etc/inn.conf ctlinnd=$BIN/ctlinnd
  if [ -z "$root" ]; then
    # innd's control socket answers only news
    ctlinnd=$STATE_DIR/ctlinnd
    printf '#!/bin/sh\n# ctlinnd of this instance, as %s\nexec sudo -n -u %s -- env INNCONF=%s %s "$@"\n' \
      "$NEWS_USER" "$NEWS_USER" "$innconf" "$BIN/ctlinnd" >"$ctlinnd"
    chmod 700 "$ctlinnd"
  fi

  local tmp=$STATE_DIR/env.tmp
  {
    echo "host=127.0.0.1"
    echo "port=$port"
    echo "auth_port=$auth_port"
    echo "user=$user"
    echo "password=$pass"
    echo "peer_host=127.0.0.2"
    echo "inn_dir=$inn_dir"
    echo "innconf=$innconf"
    echo "ctlinnd=$ctlinnd"
    echo "rnews=$BIN/rnews"
    echo "innd_pid=$innd_pid"
    echo "nnrpd_pid=$nnrpd_pid"
  } >"$tmp"
  chmod 600 "$tmp"
  mv "$tmp" "$STATE_DIR/env"
  echo "inn-fixture: innd 127.0.0.1:$port, authenticating nnrpd 127.0.0.1:$auth_port, state $STATE_DIR"
}

[ $# -ge 2 ] || usage
case "$1" in
  _serve) [ $# -eq 3 ] || [ $# -eq 5 ] || usage; serve "${@:2}"; exit ;;
  _unserve) [ $# -eq 2 ] || usage; unserve "$2"; exit ;;
  _watch) [ $# -eq 4 ] || usage; watch_run "$2" "$3" "$4"; exit ;;
esac

[ $# -eq 2 ] || usage
CMD=$1
STATE_DIR=$2
case "$STATE_DIR" in /*) ;; *) STATE_DIR="$PWD/$STATE_DIR" ;; esac
STATE_DIR=${STATE_DIR%/}

case "$CMD" in
  start) start ;;
  stop) stop_state; echo "inn-fixture: stopped" ;;
  *) usage ;;
esac

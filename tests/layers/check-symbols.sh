#!/usr/bin/env bash
# Checks the libraries above platform/ and the program's own objects for
# calls of the operating system: no undefined symbol of theirs, strong or
# weak, plain or versioned (unlink@GLIBC_2.2.5), may name a function of the
# lists below: files, sockets, processes, library loading, thread creation
# and time zones of the C library, and the C++ library's files and
# filesystem. This holds whatever the source did to reach them: a quoted
# system header, <cstdio>, <cstdlib>, a bare extern, a weak or versioned
# declaration. A name no list holds is not found.
#   check-symbols.sh LAYER=FILE...           every call, as "layer: object:
#                                            function: kind"; fails when there is one
#   check-symbols.sh --expect EXPECTED LAYER=FILE...
#                                            the self-test: the run must fail
#                                            and report exactly the lines of EXPECTED
# LAYER is the folder of the sources (_H, newsclient, agent, ui); FILE a
# static library or an object file, or several joined by ";"; nm is $NM or nm.
# "--list LIST" in place of LAYER=FILE arguments reads them from LIST, one a
# line: the build writes there every library and program object of the
# project above platform/, so a library no one names is read too.
set -u

NM=${NM:-nm}

# Each kind: a pattern over the symbol as the linker sees it. C functions may
# come as their fortified (__x_chk) or 64-bit (x64) forms.
c_name() { echo "^(__)?($1)(64)?(_2|_chk)?$"; }

file_fns='open|openat2|openat|creat|fopen|fdopen|freopen|fclose|tmpfile|mkstemp|mkostemp|mkstemps|mkdtemp|tmpnam|tempnam|close|read|write|pread|pwrite|readv|writev|lseek|fsync|fdatasync|sync|syncfs|ftruncate|truncate|unlink|unlinkat|remove|rename|renameat|renameat2|link|linkat|symlink|symlinkat|readlink|readlinkat|mkdir|mkdirat|rmdir|chdir|fchdir|getcwd|get_current_dir_name|opendir|fdopendir|readdir|readdir_r|closedir|rewinddir|scandir|scandirat|stat|lstat|fstat|fstatat|statx|xstat|lxstat|fxstat|fxstatat|statfs|fstatfs|statvfs|fstatvfs|access|faccessat|euidaccess|eaccess|chmod|fchmod|fchmodat|chown|fchown|lchown|fchownat|umask|utime|utimes|futimes|futimens|utimensat|realpath|canonicalize_file_name|dup|dup2|dup3|pipe|pipe2|mkfifo|mkfifoat|mknod|mknodat|fcntl|ioctl|flock|lockf|mmap|munmap|glob|nftw|ftw|posix_fallocate|fallocate|sendfile|copy_file_range|splice|inotify_init|inotify_init1|inotify_add_watch|memfd_create|shm_open|shm_unlink|fts_open|fts_read|fts_children|fts_set|fts_close|chroot|pivot_root|mount|umount|umount2|fsopen|fsmount|move_mount|open_tree'
socket_fns='socket|socketpair|connect|bind|listen|accept|accept4|send|sendto|sendmsg|sendmmsg|recv|recvfrom|recvmsg|recvmmsg|shutdown|setsockopt|getsockopt|getpeername|getsockname|getaddrinfo|freeaddrinfo|getnameinfo|gethostbyname|gethostbyname2|gethostbyname_r|gethostbyname2_r|gethostbyaddr|gethostbyaddr_r|gethostname|inet_pton|inet_ntop|inet_addr|inet_aton|inet_ntoa|poll|ppoll|select|pselect|epoll_create|epoll_create1|epoll_ctl|epoll_wait|epoll_pwait|eventfd'
process_fns='fork|vfork|exec[lv][a-z]*|fexecve|system|popen|pclose|posix_spawn[a-z_]*|syscall|wait|waitpid|waitid|wait3|wait4|kill|killpg|setsid|setpgid|daemon|_exit|_Exit|getenv|secure_getenv|setenv|unsetenv|putenv|clearenv|environ|getpid|getppid|getuid|geteuid|getgid|getegid|getpwuid|getpwuid_r|getpwnam|getpwnam_r|getlogin|getlogin_r|sysconf|prctl|signal|sigaction|sigprocmask|raise'
thread_fns='pthread_create|thrd_create|clone|clone3'
loader_fns='dlopen|dlmopen|dlsym|dlvsym|dlclose|dlerror|dladdr|dladdr1|dlinfo|dl_iterate_phdr'
zone_fns='localtime|localtime_r|mktime|timelocal|tzset|ctime|ctime_r|strftime|strftime_l|wcsftime|strptime|getdate|getdate_r|tzname|timezone|daylight'

# kind PATTERN TEXT [NAME]: what a symbol of the pattern is; a C++ symbol is
# reported by NAME, the same in every build whatever the compiler inlined.
patterns=() kinds=() names=()
kind() { patterns+=("$1"); kinds+=("$2"); names+=("${3:-}"); }
kind "$(c_name "$file_fns")" "a file function of the C library"
kind "$(c_name "$socket_fns")" "a socket function of the C library"
kind "$(c_name "$process_fns")" "a process function of the C library"
kind "$(c_name "$thread_fns")" "a thread creation of the C library"
kind "$(c_name "$loader_fns")" "a library-loading function of the C library"
kind "$(c_name "$zone_fns")" "a time-zone function of the C library"
kind '^_ZN?K?St10filesystem' "a file function of the C++ library" "std::filesystem"
kind '^_ZN?K?St(13basic_filebuf|14basic_ifstream|14basic_ofstream|13basic_fstream)' \
     "a file function of the C++ library" "std::fstream"
kind '^_ZN?K?St6chrono.*(zone|tzdb)' "a time-zone function of the C++ library" "std::chrono zones"
kind '^_ZNSt6thread15_M_start_thread' "a thread start outside agent/" "std::thread"

# What a layer may still reach: the agent's own threads are std::thread, the
# C++ library's portable thread (its start is no call of the C library).
allowed() {  # layer, name
  [ "$1" = agent ] && [ "$2" = std::thread ]
}

any_kind=$(IFS='|'; echo "${patterns[*]}")

found_kind="" found_name=""
kind_of() {  # symbol: sets found_kind and found_name, or both to nothing
  local i
  found_kind="" found_name=""
  for i in "${!patterns[@]}"; do
    if [[ $1 =~ ${patterns[$i]} ]]; then
      found_kind=${kinds[$i]}
      found_name=${names[$i]:-$1}
      return
    fi
  done
}

report() {  # LAYER=FILE...
  local arg layer file object symbol
  for arg in "$@"; do
    layer=${arg%%=*}
    IFS=';' read -r -a files <<< "${arg#*=}"
    for file in "${files[@]}"; do
      if [ ! -f "$file" ]; then
        echo "$layer: $file: no such library or object"
        continue
      fi
      # "lib.a[object.o]: symbol type ..." or "dir/object.o: symbol type ...",
      # type U (undefined), w or v (weak undefined); awk gives "object<TAB>symbol"
      # of each symbol of any kind, its version ("@GLIBC_2.2.5") cut off.
      "$NM" -A -P -u "$file" 2>/dev/null | awk -v re="$any_kind" '
        $3 ~ /^[Uwv]$/ {
          where = $1
          sub(/:$/, "", where)
          if (match(where, /\[[^]]*\]$/)) object = substr(where, RSTART + 1, RLENGTH - 2)
          else { object = where; sub(/.*\//, "", object) }
          symbol = $2
          sub(/@.*/, "", symbol)
          if (symbol ~ re) print object "\t" symbol
        }' |
      while IFS=$'\t' read -r object symbol; do
        kind_of "$symbol"
        [ -n "$found_kind" ] || continue
        allowed "$layer" "$found_name" && continue
        echo "$layer: $object: $found_name: $found_kind"
      done
    done
  done | LC_ALL=C sort -u
}

# the arguments with each "--list LIST" replaced by LIST's lines
args=()
while [ $# -gt 0 ]; do
  if [ "$1" = --list ]; then
    [ $# -ge 2 ] && [ -f "$2" ] || { echo "$0: --list needs a file: ${2:-}" >&2; exit 2; }
    mapfile -t -O "${#args[@]}" args < <(grep -v '^[[:space:]]*$' "$2")
    [ -s "$2" ] || { echo "$0: $2 names no library" >&2; exit 2; }
    shift 2
  else
    args+=("$1")
    shift
  fi
done
set -- "${args[@]}"

if [ "${1:-}" = --expect ]; then
  [ $# -ge 3 ] || { echo "usage: $0 --expect EXPECTED LAYER=FILE..." >&2; exit 2; }
  expected=$2
  shift 2
  found=$(report "$@")
  if [ -z "$found" ]; then
    echo "self-test: no call found in $*" >&2
    exit 1
  fi
  if ! diff -u "$expected" <(printf '%s\n' "$found"); then
    echo "self-test: the report differs from $expected" >&2
    exit 1
  fi
  echo "self-test: $(printf '%s\n' "$found" | wc -l) calls found, as expected"
  exit 0
fi

[ $# -ge 1 ] || { echo "usage: $0 LAYER=FILE..." >&2; exit 2; }
command -v "$NM" >/dev/null || { echo "$0: no $NM" >&2; exit 2; }
found=$(report "$@")
if [ -n "$found" ]; then
  printf '%s\n' "$found"
  echo "$(printf '%s\n' "$found" | wc -l) calls of the system outside platform/" >&2
  exit 1
fi
echo "no library above platform/ calls the system itself"

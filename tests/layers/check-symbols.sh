#!/usr/bin/env bash
# Checks the libraries above platform/ for calls of the operating system: the
# undefined symbols of each static library must name no file, socket,
# process, thread-creation or time-zone function of the C library (nor the
# C++ library's files and filesystem). This holds whatever the source did to
# reach them: a quoted system header, <cstdio>, <cstdlib>, a bare extern.
#   check-symbols.sh LAYER=LIB...            every call, as "layer: object:
#                                            function: kind"; fails when there is one
#   check-symbols.sh --expect EXPECTED LAYER=LIB...
#                                            the self-test: the run must fail
#                                            and report exactly the lines of EXPECTED
# LAYER is the library's folder (_H, newsclient, agent, ui); nm is $NM or nm.
set -u

NM=${NM:-nm}

# Each kind: a pattern over the symbol as the linker sees it. C functions may
# come as their fortified (__x_chk) or 64-bit (x64) forms.
c_name() { echo "^(__)?($1)(64)?(_2|_chk)?$"; }

file_fns='open|openat|creat|fopen|fdopen|freopen|fclose|tmpfile|mkstemp|mkostemp|mkstemps|mkdtemp|tmpnam|tempnam|close|read|write|pread|pwrite|readv|writev|lseek|fsync|fdatasync|sync|syncfs|ftruncate|truncate|unlink|unlinkat|remove|rename|renameat|renameat2|link|linkat|symlink|symlinkat|readlink|readlinkat|mkdir|mkdirat|rmdir|chdir|fchdir|getcwd|get_current_dir_name|opendir|fdopendir|readdir|readdir_r|closedir|rewinddir|scandir|scandirat|stat|lstat|fstat|fstatat|statx|xstat|lxstat|fxstat|fxstatat|statfs|fstatfs|statvfs|fstatvfs|access|faccessat|euidaccess|eaccess|chmod|fchmod|fchmodat|chown|fchown|lchown|fchownat|umask|utime|utimes|futimes|futimens|utimensat|realpath|canonicalize_file_name|dup|dup2|dup3|pipe|pipe2|mkfifo|mkfifoat|mknod|mknodat|fcntl|ioctl|flock|lockf|mmap|munmap|glob|nftw|ftw|posix_fallocate|fallocate|sendfile|copy_file_range|splice|inotify_init|inotify_init1|inotify_add_watch'
socket_fns='socket|socketpair|connect|bind|listen|accept|accept4|send|sendto|sendmsg|sendmmsg|recv|recvfrom|recvmsg|recvmmsg|shutdown|setsockopt|getsockopt|getpeername|getsockname|getaddrinfo|freeaddrinfo|getnameinfo|gethostbyname|gethostbyname2|gethostbyname_r|gethostbyname2_r|gethostbyaddr|gethostbyaddr_r|gethostname|inet_pton|inet_ntop|inet_addr|inet_aton|inet_ntoa|poll|ppoll|select|pselect|epoll_create|epoll_create1|epoll_ctl|epoll_wait|epoll_pwait|eventfd'
process_fns='fork|vfork|execl|execle|execlp|execv|execve|execvp|execvpe|fexecve|system|popen|pclose|posix_spawn|posix_spawnp|wait|waitpid|waitid|wait3|wait4|kill|killpg|setsid|setpgid|daemon|_exit|_Exit|getenv|secure_getenv|setenv|unsetenv|putenv|clearenv|environ|getpid|getppid|getuid|geteuid|getgid|getegid|getpwuid|getpwuid_r|getpwnam|getpwnam_r|getlogin|getlogin_r|sysconf|prctl|signal|sigaction|sigprocmask|raise'
thread_fns='pthread_create|thrd_create|clone|clone3'
zone_fns='localtime|localtime_r|mktime|timelocal|tzset|ctime|ctime_r|strftime|strftime_l|wcsftime|strptime|getdate|getdate_r|tzname|timezone|daylight'

# kind PATTERN TEXT [NAME]: what a symbol of the pattern is; a C++ symbol is
# reported by NAME, the same in every build whatever the compiler inlined.
patterns=() kinds=() names=()
kind() { patterns+=("$1"); kinds+=("$2"); names+=("${3:-}"); }
kind "$(c_name "$file_fns")" "a file function of the C library"
kind "$(c_name "$socket_fns")" "a socket function of the C library"
kind "$(c_name "$process_fns")" "a process function of the C library"
kind "$(c_name "$thread_fns")" "a thread creation of the C library"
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

report() {  # LAYER=LIB...
  local arg layer lib line object symbol
  for arg in "$@"; do
    layer=${arg%%=*}
    lib=${arg#*=}
    if [ ! -f "$lib" ]; then
      echo "$layer: $lib: no such library"
      continue
    fi
    # "lib.a:object.o:   U symbol"; awk keeps the lines of a symbol of any kind.
    "$NM" -A -u "$lib" 2>/dev/null | awk -v re="$any_kind" '$NF ~ re' |
    while IFS= read -r line; do
      [[ $line =~ ^.*:([^:]+):[[:space:]]+U[[:space:]]+([^[:space:]]+)$ ]] || continue
      object=${BASH_REMATCH[1]}
      symbol=${BASH_REMATCH[2]}
      kind_of "$symbol"
      [ -n "$found_kind" ] || continue
      allowed "$layer" "$found_name" && continue
      echo "$layer: $object: $found_name: $found_kind"
    done
  done | LC_ALL=C sort -u
}

if [ "${1:-}" = --expect ]; then
  [ $# -ge 3 ] || { echo "usage: $0 --expect EXPECTED LAYER=LIB..." >&2; exit 2; }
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

[ $# -ge 1 ] || { echo "usage: $0 LAYER=LIB..." >&2; exit 2; }
command -v "$NM" >/dev/null || { echo "$0: no $NM" >&2; exit 2; }
found=$(report "$@")
if [ -n "$found" ]; then
  printf '%s\n' "$found"
  echo "$(printf '%s\n' "$found" | wc -l) calls of the system outside platform/" >&2
  exit 1
fi
echo "no library above platform/ calls the system itself"

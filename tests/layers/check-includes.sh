#!/usr/bin/env bash
# Checks the #include lines of the program's sources against the layers,
# bottom up: platform/ (OS calls), _H/, newsclient/, agent/, ui/ (Qt), and
# the use of Qt's own file, process, thread, socket and environment classes
# in ui/.
# A directive is read as the compiler reads it: joined at a backslash-newline,
# its comments gone, with any spacing.
#   check-includes.sh ROOT            every break, as file:line: include: rule;
#                                     fails when there is one
#   check-includes.sh ROOT EXPECTED   the self-test: the run on ROOT must fail
#                                     and report exactly the lines of EXPECTED
set -u

layers=(platform _H newsclient agent ui)

# Headers for files, sockets and processes: platform/ only, whether named
# with <> or "". <cstdio> stays free (snprintf and stderr are used
# everywhere); <fstream> and <filesystem> are not used and would open files
# past platform/FileSystem. What these headers cannot show (a call through
# <cstdio>, <cstdlib> or a bare extern declaration) the link test
# check-symbols.sh finds in the libraries themselves.
os_header='^(unistd\.h|fcntl\.h|sys/.*|dirent\.h|netdb\.h|netinet/.*|arpa/.*|net/.*|linux/.*|poll\.h|signal\.h|csignal|spawn\.h|pwd\.h|grp\.h|termios\.h|dlfcn\.h|ifaddrs\.h|syslog\.h|fstream|filesystem)$'

# Qt's headers (<QDialog>, <QtCore/QString>) and moc's output.
qt_header='^(Q.*|moc_.*|.*\.moc)$'

not_source='.*\.\(txt\|md\|cmake\|qrc\|png\|svg\|ico\|jpg\)'

# Qt's classes and functions for files, directories, settings, processes,
# threads, sockets and the environment. In ui/ only the files of
# qt_system_owners name them.
qt_system='Q(File|FileDevice|FileInfo|SaveFile|TemporaryFile|TemporaryDir|LockFile|Dir|DirIterator|FileSystemWatcher|FileSystemModel|StorageInfo|Settings|StandardPaths|FileDialog|DesktopServices|Process|ProcessEnvironment|Thread|ThreadPool|ThreadStorage|Runnable|tConcurrent|SharedMemory|SystemSemaphore|Library|PluginLoader|LocalSocket|LocalServer|TcpSocket|TcpServer|UdpSocket|AbstractSocket|NetworkAccessManager)|q(getenv|putenv|unsetenv|EnvironmentVariable(IsSet|IsEmpty|IntValue)?)'
qt_system_word="(^|[^A-Za-z0-9_])($qt_system)([^A-Za-z0-9_]|\$)"
# The window services own them: they start the desktop opener (QProcess),
# show the file dialogs and read the shipped help topics (QFile, QFileInfo).
qt_system_owners=(ui/QtWindowServices.cpp ui/QtWindowServices.h)
owners_shown=$(printf '%s, ' "${qt_system_owners[@]}")
owners_shown=${owners_shown%, }

directive='^[[:space:]]*#[[:space:]]*(include|include_next|import)([^[:alnum:]_]|$)'
include_line='^[[:space:]]*#[[:space:]]*[[:alnum:]_]+[[:space:]]*([<"])([^>"]*)[>"]'

declare -A rank  # layer -> position, bottom up
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

below() {  # the layers a layer may include, for the message
  local n=$1 i out="" sep=""
  for ((i = n; i >= 0; i--)); do out+="$sep${layers[$i]}/"; sep=", "; done
  echo "$out"
}

# The files' directives as the compiler reads them, and in ui/ but for the
# owners the lines that name one of Qt's system classes, one a line, as
# "FILE<TAB>LINE<TAB>text": physical lines joined at a backslash-newline
# (LINE is the first one's number), each comment a blank. String and
# character literals are kept, so a "/*" inside one opens no comment.
logical_lines() {  # file... (paths below the current directory)
  awk -v owners="${qt_system_owners[*]}" -v qt_word="$qt_system_word" \
      -v directive="$directive" '
    BEGIN { split(owners, list, " "); for (k in list) owner[list[k]] = 1 }
    function emit(number, code) {
      if (code ~ directive || (qt && code ~ qt_word)) print FILENAME "\t" number "\t" code
    }
    FNR == 1 {
      joined = 0; incomment = 0
      qt = FILENAME ~ /^ui\// && !(FILENAME in owner)
    }
    {
      if (!joined) { start = FNR; text = "" }
      line = $0
      if (line ~ /\\$/) { text = text substr(line, 1, length(line) - 1); joined = 1; next }
      text = text line
      joined = 0
      out = ""; quote = ""
      n = length(text)
      for (i = 1; i <= n; i++) {
        c = substr(text, i, 1)
        if (incomment) {
          if (c == "*" && substr(text, i + 1, 1) == "/") { incomment = 0; i++; out = out " " }
          continue
        }
        if (quote != "") {
          out = out c
          if (c == "\\") { out = out substr(text, i + 1, 1); i++ }
          else if (c == quote) quote = ""
          continue
        }
        if (c == "/" && substr(text, i + 1, 1) == "*") { incomment = 1; i++; continue }
        if (c == "/" && substr(text, i + 1, 1) == "/") break
        # A quote after a digit or letter is a digit separator (1'\''000).
        if (c == "\"" || (c == "'\''" && substr(text, i - 1, 1) !~ /[[:alnum:]_]/)) quote = c
        out = out c
      }
      emit(start, out)
    }
  ' "$@"
}

owns_qt_system() {  # path below root
  local owner
  for owner in "${qt_system_owners[@]}"; do [ "$1" = "$owner" ] && return 0; done
  return 1
}

check_lines() {  # root; reads the lines of logical_lines
  local root=$1 file layer own n text kind name shown top
  while IFS=$'\t' read -r file n text; do
    layer=${file%%/*}
    own=${rank[$layer]}
    if [ "$layer" = ui ] && [[ $text =~ $qt_system_word ]] && ! owns_qt_system "$file"; then
      echo "$file:$n: ${BASH_REMATCH[2]}: Qt's file, process, thread, socket and environment" \
           "classes only in $owners_shown"
    fi
    [[ $text =~ $directive ]] || continue
    if ! [[ $text =~ $include_line ]]; then
      echo "$file:$n: ${text#"${text%%[![:space:]]*}"}: an include names its header in <> or \"\""
      continue
    fi
    kind=${BASH_REMATCH[1]}
    name=${BASH_REMATCH[2]}
    if [ "$kind" = "<" ]; then shown="<$name>"; else shown="\"$name\""; fi
    if [ "$layer" != ui ] && [[ $name =~ $qt_header ]]; then
      echo "$file:$n: $shown: only ui/ uses Qt"
    elif [ "$layer" != platform ] && [[ $name =~ $os_header ]]; then
      echo "$file:$n: $shown: files, sockets and processes only through platform/"
    elif [[ $name == *..* ]]; then
      echo "$file:$n: $shown: project includes are rooted at the top folder"
    elif [[ $name == */* ]]; then
      top=${rank[${name%%/*}]:-}
      # A top folder of the project that is no layer (tests/, bench/) is
      # outside them all.
      if [ -z "$top" ] && [ -d "$root/${name%%/*}" ]; then top=${#layers[@]}; fi
      if [ -n "$top" ] && [ "$top" -gt "$own" ]; then
        echo "$file:$n: $shown: $layer/ includes only $(below "$own")"
      fi
    fi
  done
}

report() {  # root
  local root=$1 layer
  local -a files=()
  for layer in "${layers[@]}"; do
    # Every file is a source (.cpp, .h, .hpp, .cc, .inl, the extension-less
    # headers of _H/ such as "array" ...) but the build files, documents,
    # resource lists and images.
    mapfile -t -O "${#files[@]}" files < <(cd "$root" &&
      find "$layer" -type f ! -name CMakeLists.txt ! -regex "$not_source" | LC_ALL=C sort)
  done
  (cd "$root" && logical_lines "${files[@]}") | check_lines "$root"
}

[ $# -ge 1 ] && [ -d "$1" ] || { echo "usage: $0 ROOT [EXPECTED]" >&2; exit 2; }
for layer in "${layers[@]}"; do
  [ -d "$1/$layer" ] || { echo "$0: no $layer/ in $1" >&2; exit 2; }
done

if [ $# -ge 2 ]; then
  found=$(bash "$0" "$1" 2>/dev/null)
  rc=$?
  if [ "$rc" != 1 ]; then
    echo "self-test: the checker ended with $rc on $1, not 1" >&2
    exit 1
  fi
  if ! diff -u "$2" <(printf '%s\n' "$found"); then
    echo "self-test: the report on $1 differs from $2" >&2
    exit 1
  fi
  echo "self-test: $(printf '%s\n' "$found" | wc -l) breaks found, as expected"
  exit 0
fi

found=$(report "$1")
if [ -n "$found" ]; then
  printf '%s\n' "$found"
  echo "$(printf '%s\n' "$found" | wc -l) includes break the layer rules" >&2
  exit 1
fi
echo "includes keep the layers"

#!/usr/bin/env bash
# Checks the #include lines of the program's sources against the layers,
# bottom up: platform/ (OS calls), _H/, newsclient/, agent/, ui/ (Qt), and
# the use of Qt's own file, process, thread, socket and environment classes
# in ui/, with those that write a file.
# A directive is read as the compiler reads it: joined at a backslash-newline,
# its comments gone, with any spacing, opened by "#" or its digraph "%:".
# What the build files bring in is read too: the headers of
# target_precompile_headers and of a -include flag are includes of the
# folder whose CMakeLists.txt or .cmake file names them, and an include
# folder (include_directories, target_include_directories, -I and its kin,
# CMAKE_INCLUDE_CURRENT_DIR) other than the top folder breaks the rule that
# project includes are rooted there.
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
# threads, sockets and the environment, and those that write a file (the
# image, document, PDF, printer, SVG, cache and database writers, and the
# saves of QImage, QPixmap and QPicture). In ui/ only the files of
# qt_system_owners name them.
qt_system='Q(File|FileDevice|FileInfo|SaveFile|TemporaryFile|TemporaryDir|LockFile|Dir|DirIterator|FileSystemWatcher|FileSystemModel|StorageInfo|Settings|StandardPaths|FileDialog|DesktopServices|Process|ProcessEnvironment|Thread|ThreadPool|ThreadStorage|Runnable|tConcurrent|SharedMemory|SystemSemaphore|Library|PluginLoader|LocalSocket|LocalServer|TcpSocket|TcpServer|UdpSocket|AbstractSocket|NetworkAccessManager|ImageWriter|TextDocumentWriter|PdfWriter|Printer|SvgGenerator|NetworkDiskCache|SqlDatabase|(Image|Pixmap|Picture)[[:space:]]*::[[:space:]]*save)|q(getenv|putenv|unsetenv|EnvironmentVariable(IsSet|IsEmpty|IntValue)?)'
qt_system_word="(^|[^A-Za-z0-9_])($qt_system)([^A-Za-z0-9_]|\$)"
# A save with an argument (a file name or a device) on an object whose type
# the line does not show: QImage's, QPixmap's and QPicture's saves write
# files, while QPainter::save() takes none.
qt_save_call='([.]|->)[[:space:]]*save[[:space:]]*[(][[:space:]]*[^)[:space:]]'

# The window services own them: they start the desktop opener (QProcess),
# show the file dialogs and read the shipped help topics (QFile, QFileInfo).
qt_system_owners=(ui/QtWindowServices.cpp ui/QtWindowServices.h)
owners_shown=$(printf '%s, ' "${qt_system_owners[@]}")
owners_shown=${owners_shown%, }

directive='^[[:space:]]*(#|%:)[[:space:]]*(include|include_next|import)([^[:alnum:]_]|$)'
include_line='^[[:space:]]*(#|%:)[[:space:]]*[[:alnum:]_]+[[:space:]]*([<"])([^>"]*)[>"]'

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
      -v qt_save="$qt_save_call" -v directive="$directive" '
    BEGIN { split(owners, list, " "); for (k in list) owner[list[k]] = 1 }
    function emit(number, code) {
      if (code ~ directive || (qt && (code ~ qt_word || code ~ qt_save)))
        print FILENAME "\t" number "\t" code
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

# What the build files bring in, as lines of logical_lines: each header of
# target_precompile_headers or of a -include flag as an "#include", each
# include folder other than the top one as "@folder NAME". A command is read
# whole over its lines (LINE is its first), its comments gone, its quotes
# taken off; a header or folder named through a generator expression or a
# variable other than the source folders' is not read.
cmake_lines() {  # file... (paths below the current directory)
  awk '
    function flush(   i, k, arg) {
      if (cmd == "") return
      k = 1
      if (cmd == "target_precompile_headers" || cmd == "target_include_directories") k = 2
      for (i = k; i <= nargs; i++) {
        arg = args[i]; at = lines[i]
        if (cmd == "target_precompile_headers") {
          if (arg == "REUSE_FROM") break
          if (arg ~ /^(PUBLIC|PRIVATE|INTERFACE)$/) continue
          header(arg, 1)
        } else if (cmd ~ /^(target_)?include_directories$/) {
          if (arg ~ /^(SYSTEM|BEFORE|AFTER|PUBLIC|PRIVATE|INTERFACE)$/) continue
          folder(arg)
        } else if (cmd == "set" && i == 1 && arg ~ /^CMAKE_INCLUDE_CURRENT_DIR(_IN_INTERFACE)?$/) {
          if (toupper(args[2]) ~ /^(ON|TRUE|YES|Y|1)$/) emit("@folder ${CMAKE_CURRENT_SOURCE_DIR} (" arg ")")
          break
        }
        # flags of the compiler, wherever they are set
        if (arg ~ /^-(include|imacros)$/ && i < nargs) { at = lines[++i]; header(args[i], 0) }
        else if (arg ~ /^-(I|isystem|iquote|idirafter)$/ && i < nargs) { at = lines[++i]; folder(args[i]) }
        else if (match(arg, /^-(I|isystem|iquote|idirafter)/) && length(arg) > RLENGTH)
          folder(substr(arg, RLENGTH + 1))
      }
      cmd = ""
    }
    function emit(text) { print FILENAME "\t" at "\t" text }
    # a header: <name> stays, a path becomes one from the top folder; a
    # relative one of target_precompile_headers is below the folder of its file,
    # that of -include is looked up as an include
    function header(arg, relative,   name) {
      if (arg ~ /^<[^>]*>$/) { emit("#include " arg); return }
      name = arg
      if (sub(/^\$\{(CMAKE|PROJECT)_SOURCE_DIR\}\//, "", name)) { emit("#include \"" name "\""); return }
      if (name ~ /^\$\{CMAKE_CURRENT_SOURCE_DIR\}\//) { sub(/^[^\/]*\//, "", name); relative = 1 }
      if (name ~ /[$<>]/ || name ~ /^\//) return
      emit("#include \"" (relative && !top ? dir "/" : "") name "\"")
    }
    function folder(arg,   name) {
      name = arg
      sub(/\/+$/, "", name)
      if (name ~ /^\$\{(CMAKE|PROJECT)_SOURCE_DIR\}$/) return
      if (top && (name == "${CMAKE_CURRENT_SOURCE_DIR}" || name == ".")) return
      emit("@folder " arg)
    }
    FNR == 1 {
      cmd = ""; depth = 0; quoted = 0
      top = FILENAME !~ /\//
      dir = FILENAME; sub(/\/[^\/]*$/, "", dir)
    }
    {
      line = $0
      n = length(line)
      for (i = 1; i <= n; i++) {
        c = substr(line, i, 1)
        if (quoted) {
          if (c == "\\") { word = word substr(line, i + 1, 1); i++ }
          else if (c == "\"") { quoted = 0; inword = 1 }
          else word = word c
          continue
        }
        if (c == "#") break
        if (cmd == "") {
          if (c ~ /[A-Za-z0-9_]/) { name = name c; continue }
          if (c == "(" && name != "") {
            cmd = tolower(name); nargs = 0; depth = 1; word = ""; inword = 0
          }
          if (c !~ /[ \t]/) name = ""
          continue
        }
        if (!inword) wordline = FNR
        if (c == "\"") { quoted = 1; inword = 1; continue }
        if (c ~ /[ \t]/ || (c == ")" && depth == 1)) {
          if (inword) { args[++nargs] = word; lines[nargs] = wordline; word = ""; inword = 0 }
          if (c == ")") { flush(); name = "" }
          continue
        }
        if (c == "(") depth++
        if (c == ")") depth--
        word = word c; inword = 1
      }
      if (cmd != "" && inword && !quoted) { args[++nargs] = word; lines[nargs] = wordline; word = ""; inword = 0 }
      if (cmd == "") name = ""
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
    own=${rank[$layer]:-}
    if [ "$layer" = ui ] && ! owns_qt_system "$file"; then
      if [[ $text =~ $qt_system_word ]]; then
        echo "$file:$n: ${BASH_REMATCH[2]//[[:space:]]/}: Qt's file, process, thread, socket" \
             "and environment classes only in $owners_shown"
      elif [[ $text =~ $qt_save_call ]]; then
        echo "$file:$n: save(...): Qt's file, process, thread, socket and environment" \
             "classes only in $owners_shown"
      fi
    fi
    if [[ $text =~ ^@folder[[:space:]](.*)$ ]]; then
      echo "$file:$n: include folder ${BASH_REMATCH[1]}: the top folder is the only include folder"
      continue
    fi
    [[ $text =~ $directive ]] || continue
    if ! [[ $text =~ $include_line ]]; then
      echo "$file:$n: ${text#"${text%%[![:space:]]*}"}: an include names its header in <> or \"\""
      continue
    fi
    if [ "$layer" = "$file" ]; then  # the top CMakeLists.txt
      echo "$file:$n: ${text#*include }: a header brought in by CMake belongs to the" \
           "CMakeLists.txt of the folder it is for"
      continue
    fi
    kind=${BASH_REMATCH[2]}
    name=${BASH_REMATCH[3]}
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
  local -a builds=()
  mapfile -t builds < <(cd "$root" && {
    [ ! -f CMakeLists.txt ] || echo CMakeLists.txt
    [ ! -d cmake ] || find cmake -type f -name '*.cmake'
    find "${layers[@]}" -type f \( -name CMakeLists.txt -o -name '*.cmake' \)
  } | LC_ALL=C sort -u)
  (cd "$root" && { logical_lines "${files[@]}"; [ ${#builds[@]} = 0 ] || cmake_lines "${builds[@]}"; }) |
    check_lines "$root"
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

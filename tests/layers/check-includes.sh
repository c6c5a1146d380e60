#!/usr/bin/env bash
# Checks the #include lines of the program's sources against the layers,
# bottom up: platform/ (OS calls), _H/, newsclient/, agent/, ui/ (Qt).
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

include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"]'

declare -A rank  # layer -> position, bottom up
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

below() {  # the layers a layer may include, for the message
  local n=$1 i out="" sep=""
  for ((i = n; i >= 0; i--)); do out+="$sep${layers[$i]}/"; sep=", "; done
  echo "$out"
}

check_file() {  # root, path below root
  local root=$1 file=$2 layer=${2%%/*} own n=0 line kind name shown top
  own=${rank[$layer]}
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    [[ $line =~ $include_line ]] || continue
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
      if [ -n "$top" ] && [ "$top" -gt "$own" ]; then
        echo "$file:$n: $shown: $layer/ includes only $(below "$own")"
      fi
    fi
  done < "$root/$file"
}

report() {  # root
  local root=$1 layer file
  for layer in "${layers[@]}"; do
    # Every file is a source (.cpp, .h, .hpp, .cc, .inl, the extension-less
    # headers of _H/ such as "array" ...) but the build files, documents,
    # resource lists and images.
    (cd "$root" && find "$layer" -type f ! -name CMakeLists.txt ! -regex "$not_source" |
       LC_ALL=C sort) |
    while IFS= read -r file; do
      check_file "$root" "$file"
    done
  done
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

#!/usr/bin/env bash
# check_host_exports.sh INCLUDE_DIR[:INCLUDE_DIR...] LIBRARY...
#   Every symbol a host library exports must be one that INCLUDE_DIR
#   declares with XEQ_API: a C name, or a function of the namespace a C++
#   header declares it in. Nothing of std, of the JSON library or of the
#   libraries' inner classes may leak, or a plug-in built against another
#   copy of those could bind to the host's.
#   Given several libraries (all the host's), each declared name must also
#   be exported by exactly one of them, so that no declaration lacks its
#   definition and no two libraries define one name.
set -euo pipefail
export LC_ALL=C
IFS=: read -ra include_dirs <<<"$1"
shift

# Declared names, one per line: the identifier before the first "(" of an
# XEQ_API line, or before the ";" of a data declaration; a C++ header's
# names carry the namespace they are declared in.
declared=$(
  for dir in "${include_dirs[@]}"; do for header in "$dir"/*.h "$dir"/*.hpp; do
    [ -e "$header" ] || continue
    awk '
      /^namespace [A-Za-z_:]+ \{/ { ns = $2 "::" }
      /^} \/\/ namespace/ { ns = "" }
      /^XEQ_API / {
        line = $0
        sub(/\/\*.*/, "", line)
        if (index(line, "(")) sub(/\(.*/, "", line); else sub(/;.*/, "", line)
        sub(/\[.*/, "", line)
        n = split(line, words, /[^A-Za-z0-9_]+/)
        while (n > 0 && words[n] == "") n--
        print ns words[n]
      }' "$header"
  done; done | sort -u)

# A library's exported names; C++ names demangled to their qualified name
# without parameters or ABI tags.
exported_names() {
  nm -D --defined-only "$1" | awk 'NF == 3 { print $3 }' | c++filt |
    sed -e 's/(.*//' -e 's/\[abi:[^]]*\]//g' | sort -u
}

status=0
all_exports=""
for library in "$@"; do
  names=$(exported_names "$library")
  undeclared=$(comm -23 <(printf '%s\n' "$names") <(printf '%s\n' "$declared"))
  if [ -n "$undeclared" ]; then
    echo "$(basename "$library") exports what host/include does not declare:"
    sed 's/^/  /' <<<"$undeclared"
    status=1
  else
    echo "ok: $(basename "$library") exports $(wc -l <<<"$names") declared name(s)"
  fi
  all_exports+="$names"$'\n'
done

if [ $# -gt 1 ]; then
  twice=$(printf '%s' "$all_exports" | sed '/^$/d' | sort | uniq -d)
  if [ -n "$twice" ]; then
    echo "exported by more than one library:"; sed 's/^/  /' <<<"$twice"; status=1
  fi
  missing=$(comm -13 <(printf '%s' "$all_exports" | sed '/^$/d' | sort -u) <(printf '%s\n' "$declared"))
  if [ -n "$missing" ]; then
    echo "declared but exported by no library:"; sed 's/^/  /' <<<"$missing"; status=1
  fi
fi
exit $status

#!/usr/bin/env bash
# check_include_cycles.sh ROOT
#   The sources of a plug-in under ROOT (its top-level files and every part,
#   a folder; tests and fuzz targets aside) include each other in one
#   direction only: no two components (name.hpp with its name.cpp) include
#   each other, directly or through others, and no two parts do. Includes
#   are the quoted ones naming a header under ROOT ("reach/ra_path.hpp");
#   the top-level files make the part ".".
set -euo pipefail
root=$1

sources=$(cd "$root" && find . \( -name tests -o -name fuzz \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.hpp' \) -print | sed 's|^\./||' | sort)

part_of() {
  case $1 in */*) echo "${1%%/*}" ;; *) echo . ;; esac
}

component_edges=
part_edges=
for file in $sources; do
  component=${file%.*}
  component_edges+="$component $component"$'\n'
  part=$(part_of "$component")
  part_edges+="$part $part"$'\n'
  while read -r used; do
    if [ -z "$used" ] || [ "$used" = "$component" ] || [ ! -e "$root/$used.hpp" ]; then continue; fi
    component_edges+="$component $used"$'\n'
    used_part=$(part_of "$used")
    if [ "$used_part" != "$part" ]; then part_edges+="$part $used_part"$'\n'; fi
  done < <(sed -n 's/^#include "\([A-Za-z0-9_/]*\)\.hpp".*/\1/p' "$root/$file")
done

# tsort names the members of every loop on its standard error.
check() {
  local what=$1 edges=$2 loops
  if ! loops=$(sort -u <<<"$edges" | tsort 2>&1 >/dev/null) || [ -n "$loops" ]; then
    echo "$what that include each other:"
    echo "$loops"
    exit 1
  fi
}
check components "$component_edges"
check parts "$part_edges"

count() { cut -d' ' -f1 <<<"$1" | sed '/^$/d' | sort -u | wc -l; }
echo "ok: no include cycle among $(count "$component_edges") components in $(count "$part_edges") parts"

#!/usr/bin/env bash
# check_include_cycles.sh ROOT DIR...
#   No two components of the given folders (a component: name.hpp with its
#   name.cpp) include each other, directly or through others. Includes are
#   the quoted ones, relative to ROOT ("reach/ra_path.hpp").
set -euo pipefail
root=$1
shift
edges=$(
  for dir in "$@"; do
    for file in "$root/$dir"/*.cpp "$root/$dir"/*.hpp; do
      [ -e "$file" ] || continue
      component=${file#"$root"/}
      component=${component%.*}
      sed -n 's/^#include "\([a-z_]*\/[a-z_]*\)\.hpp".*/\1/p' "$file" |
        while read -r used; do
          [ "$used" != "$component" ] && echo "$component $used"
        done
      echo "$component $component"
    done
  done)
if ! order=$(tsort <<<"$edges" 2>&1 >/dev/null); then
  echo "components that include each other:"; echo "$order"; exit 1
fi
if [ -n "$order" ]; then
  echo "components that include each other:"; echo "$order"; exit 1
fi
echo "ok: no include cycle among $(wc -l <<<"$(cut -d' ' -f1 <<<"$edges" | sort -u)") components"

#!/usr/bin/env bash
# check_format.sh ROOT [CLANG_FORMAT]
#   Every C and C++ source git tracks under ROOT is laid out as ROOT's
#   .clang-format has it; each one that is not is named, with the lines the
#   formatter would change. Outside a git checkout (a source package) there
#   is no list of the project's own sources: the check is skipped (77).
set -euo pipefail
root=$1 formatter=${2:-clang-format}
cd "$root"
if ! files=$(git ls-files -- '*.c' '*.h' '*.cpp' '*.hpp' 2>/dev/null); then
  echo "$root is not a git checkout: nothing to check"
  exit 77
fi
[ -n "$files" ] || { echo "no sources"; exit 1; }
# One run over every file; the formatter names each line it would change.
unformatted=$(tr '\n' '\0' <<<"$files" | xargs -0 "$formatter" --style=file --dry-run --Werror 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u) || true
if [ -n "$unformatted" ]; then
  while IFS= read -r file; do
    "$formatter" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - | head -40 || true
  done <<<"$unformatted"
  echo "not formatted ($formatter -i FILE... formats them):"
  echo "$unformatted"
  exit 1
fi
echo "$(wc -l <<<"$files") file(s) formatted"

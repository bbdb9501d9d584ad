#!/usr/bin/env bash
# xeqhost import-routes on the command line: the file it writes from
# captures in two layouts, its report, and its refusals, which leave an
# earlier file as it was.
# Usage: import_cli_test.sh XEQHOST
set -uo pipefail
host=$1
here=$(cd "$(dirname "$0")/captures" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect() { # expect STATUS PATTERN -- COMMAND...
  local status=$1 pattern=$2; shift 3
  local out rc
  out=$("$@" 2>&1); rc=$?
  if [ "$rc" -ne "$status" ] || ! grep -qF -- "$pattern" <<<"$out"; then
    fail "$* -> status $rc, output: $out (wanted $status, '$pattern')"
  fi
}

import() { "$host" import-routes --model "$here/lab.json" --out "$tmp/out.atv.xml" "$@"; }
edge="top.lab.edge=$here/edge.txt" core="top.lab.core=$here/core.txt"

# Both captures: every router of the model in model order, the captured
# ones with their tables, ages made insert times from the oldest route.
expect 0 "top.lab.edge <- $here/edge.txt: layout classic; tables \"default\"; read \"default\"; routes written: 5" \
  -- import "$edge" "$core"
cmp -s "$tmp/out.atv.xml" "$here/lab.atv.xml" || fail "the written file differs from lab.atv.xml"
# ... and the analysis side reads it against the model without a complaint.
expect 0 "0 error(s), 0 warning(s)" -- "$host" check "$here/lab.json" --routes "$tmp/out.atv.xml"
expect 0 "5 lines skipped: in another table 2, legend 2, next hop not used 1" -- import "$edge" "$core"
expect 0 "line 9: next hop not used" -- import "$core" --verbose
expect 0 "read \"blue\"; routes written: 1" -- import --vrf blue "$core"
grep -q 'prot="bgp" process="65001"' "$tmp/out.atv.xml" || fail "the blue table's BGP route is missing"
# A router named by its own name where no other router bears it.
expect 0 "top.lab.edge <- $here/edge.txt" -- import "edge=$here/edge.txt" "core=$here/core.txt"
cmp -s "$tmp/out.atv.xml" "$here/lab.atv.xml" || fail "routers named by their own names wrote another file"
# A capture from a pipe, which has no size to reserve, is read whole.
expect 0 "layout classic; tables \"default\"; read \"default\"; routes written: 5" -- \
  import "top.lab.edge=/dev/fd/3" 3< <(cat "$here/edge.txt")

# A line the importer does not understand is skipped and counted; with
# --strict it refuses the capture (below). One such line once failed the
# whole import.
{ head -n 7 "$here/edge.txt"; echo "O        10.9.0.0/24 towards somewhere"; tail -n +8 "$here/edge.txt"; } \
  >"$tmp/odd.txt"
expect 0 "routes written: 5" -- import "top.lab.edge=$tmp/odd.txt"
expect 0 "not a next hop 1" -- import "top.lab.edge=$tmp/odd.txt"
expect 0 "line 8: not a next hop" -- import "top.lab.edge=$tmp/odd.txt" --verbose

# A capture's texts reach the terminal with their control characters
# escaped: a table's name, a line not understood in the refusal naming it.
printf 'C        10.0.0.0/30 is directly connected, Gi0\nO  \033]0;owned\007\nRouting Table: RED\033[2J\n' \
  >"$tmp/escapes.txt"
expect 0 'tables "default" "RED\x1b[2J"' -- import "top.lab.edge=$tmp/escapes.txt"
expect 2 "$tmp/escapes.txt:2: not a route: \"O  \\x1b]0;owned\\x07\"" -- import --strict "top.lab.edge=$tmp/escapes.txt"
for strict in "" --strict; do
  if import $strict "top.lab.edge=$tmp/escapes.txt" 2>&1 | grep -q "$(printf '\033')"; then
    fail "a control character of a capture reached the terminal ($strict)"
  fi
done

# Refusals: status 2, the reason, and the earlier file untouched.
refused() { # refused PATTERN ARGS...
  local pattern=$1; shift
  echo previous >"$tmp/out.atv.xml"
  expect 2 "$pattern" -- import "$@"
  [ "$(cat "$tmp/out.atv.xml")" = previous ] || fail "a refused import ($*) changed the earlier file"
}
refused "$here/cut.txt:4: a route without its next hops" "$edge" "top.lab.core=$here/cut.txt"
refused "$tmp/odd.txt:8: not a next hop: \"towards somewhere\"" --strict "top.lab.edge=$tmp/odd.txt"
refused "no router \"top.lab.edg\" in the model; did you mean \"top.lab.edge\"?" "top.lab.edg=$here/edge.txt"
refused "no router \"top.lab.pc\" in the model; its routers: \"top.lab.edge\" \"top.lab.core\" \"top.lab.spare\"" \
  "top.lab.pc=$here/edge.txt"
refused "$here/core.txt: no table \"red\"; tables found: \"default\" \"blue\"" --vrf red "$core"
refused "cannot read '$here/none.txt'" "top.lab.edge=$here/none.txt"
refused "cannot read '$here': not a regular file or a pipe" "top.lab.edge=$here"
# A device is refused before it is read: /dev/zero once filled the memory.
refused "cannot read '/dev/zero': not a regular file or a pipe" "top.lab.edge=/dev/zero"
# An empty capture is read, and refused for what it holds (it was once
# refused as unreadable, with the reason "Success").
: >"$tmp/empty.txt"
refused "$tmp/empty.txt: not a routing table in a known layout" "top.lab.edge=$tmp/empty.txt"
refused "$here/lab.json: not a routing table in a known layout" "top.lab.edge=$here/lab.json"
refused "router \"top.lab.edge\" is given twice" "$edge" "$edge"
refused "'top.lab.edge' is not NODE=CAPTURE" top.lab.edge
refused "import-routes takes one NODE=CAPTURE or more"
expect 2 "cannot create '$tmp/none/x.atv.xml'" -- \
  "$host" import-routes --model "$here/lab.json" --out "$tmp/none/x.atv.xml" "$edge"
exit $((failures > 0))

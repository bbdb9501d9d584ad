#!/usr/bin/env bash
# xeqhost simulate on the command line: what it prints, what it writes and
# its exit status.
# Usage: simulate_cli_test.sh XEQHOST
set -uo pipefail
host=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect() { # expect STATUS PATTERN -- COMMAND...
  local status=$1 pattern=$2; shift 3
  local out rc
  out=$("$@" 2>&1); rc=$?
  if [ "$rc" -ne "$status" ] || ! grep -qF -- "$pattern" <<<"$out"; then
    echo "FAIL: $* -> status $rc, output: $out (wanted $status, '$pattern')"
    failures=$((failures + 1))
  fi
}

# Two routers in OSPF over a link; r2 has a LAN and a static route whose
# next hop nobody has.
model() { # model NAME EXPORT(0|1) STATIC_NEXT_HOP
  cat <<JSON
{"format": "xeq-model", "version": 1, "name": "$1", "objects": [
 {"name": "top.r1", "type": "node", "attributes": {
  "IP Routing Parameters": [{"Interface Information": [
   {"Name": "ge0", "Address": "10.0.0.1", "Subnet Mask": "255.255.255.252"}]}],
  "OSPF Parameters": [{"Interface Information": [{"Name": "ge0"}]}]}},
 {"name": "top.r2", "type": "node", "attributes": {
  "IP Routing Parameters": [{"Interface Information": [
   {"Name": "ge0", "Address": "10.0.0.2", "Subnet Mask": "255.255.255.252"},
   {"Name": "lan", "Address": "10.2.0.1", "Subnet Mask": "255.255.255.0"}],
   "Static Routing Table": [{"Destination": "172.16.0.0", "Subnet Mask": "255.255.0.0", "Next Hop": "$3"}]}],
  "OSPF Parameters": [{"Interface Information": [{"Name": "ge0"}, {"Name": "lan", "Passive": true}]}]}},
 {"name": "top.Config_Reachability_Analysis", "type": "node", "attributes": {"Reachability Info Export": $2}},
 {"name": "top.r1-r2", "type": "link", "ends": [{"node": "top.r1", "interface": "ge0"}, {"node": "top.r2", "interface": "ge0"}]}]}
JSON
}
model off 0 10.0.0.1 >"$tmp/off.json"
model on 1 10.0.0.1 >"$tmp/on.json"
model warned 1 10.9.9.9 >"$tmp/warned.json"

expect 1 "routing table export is off: nothing written" -- "$host" simulate "$tmp/off.json"
[ -e "$tmp/off.atv.xml" ] && fail "wrote a file with the export off"
expect 0 "ospf: 1 adjacency up, 1 route installed" -- "$host" simulate "$tmp/off.json" --out "$tmp/named.atv.xml"
grep -q '<IpRteEntry addr="10.2.0.0" mask="255.255.255.0" prot="ospf" process="1">' "$tmp/named.atv.xml" ||
  fail "r1's OSPF route missing from the file"
expect 0 "wrote $tmp/on.atv.xml" -- "$host" simulate "$tmp/on.json"
expect 0 "static: 1 route installed" -- "$host" simulate "$tmp/on.json"
expect 0 "warning: top.r2: static route 172.16.0.0/16 via 10.9.9.9" -- "$host" simulate "$tmp/warned.json"
expect 1 "the next hop is unreachable" -- "$host" simulate "$tmp/warned.json" --strict
expect 0 "wrote" -- "$host" simulate "$tmp/on.json" --strict
expect 2 "cannot open the model file" -- "$host" simulate "$tmp/missing.json"
expect 2 "cannot write '$tmp/none/x.atv.xml': No such file or directory" -- \
  "$host" simulate "$tmp/on.json" --out "$tmp/none/x.atv.xml"
expect 2 "simulate takes one model file" -- "$host" simulate

# Where --out leads: the model file itself (by its name, a link or another
# name of it) is refused and left as it was; a link is written through and
# stays a link; a pipe and a device are written to, never replaced.
cp "$tmp/on.json" "$tmp/kept.json"
ln -s on.json "$tmp/model-link.json"
ln "$tmp/on.json" "$tmp/model-hardlink.json"
for out in "$tmp/on.json" "$tmp/model-link.json" "$tmp/model-hardlink.json"; do
  expect 2 "is the model file '$tmp/on.json': the routing export file is not written over it" -- \
    "$host" simulate "$tmp/on.json" --out "$out"
  cmp -s "$tmp/on.json" "$tmp/kept.json" || fail "--out $out replaced the model"
done
ln -s named.atv.xml "$tmp/link.atv.xml"
rm -f "$tmp/named.atv.xml"
expect 0 "wrote $tmp/link.atv.xml" -- "$host" simulate "$tmp/on.json" --out "$tmp/link.atv.xml"
[ -L "$tmp/link.atv.xml" ] || fail "the link given as --out was replaced"
grep -q '<IpNetwork>' "$tmp/named.atv.xml" || fail "the file the link names was not written"
mkfifo "$tmp/pipe"
timeout 20 cat "$tmp/pipe" >"$tmp/from-pipe" & # a pipe replaced would leave it waiting
expect 0 "wrote $tmp/pipe" -- "$host" simulate "$tmp/on.json" --out "$tmp/pipe"
wait
[ -p "$tmp/pipe" ] || fail "the pipe given as --out was replaced"
cmp -s "$tmp/from-pipe" "$tmp/named.atv.xml" || fail "the pipe did not carry the file"
# As root, a device of the test's own (what could replace /dev/null could
# replace it for the whole machine); otherwise /dev/null, which only root
# could replace.
device=/dev/null
[ "$(id -u)" = 0 ] && mknod "$tmp/null" c 1 3 && device=$tmp/null
expect 0 "wrote $device" -- "$host" simulate "$tmp/on.json" --out "$device"
[ -c "$device" ] || fail "$device is no longer a device"
ls -A "$tmp" | grep -q '^\.' && fail "temporary files left behind: $(ls -A "$tmp")"

# A model's name is the export file's name beside it: one that would put it
# elsewhere, or name nothing, is refused; with --out the name is not used.
mkdir "$tmp/sub"
for name in '../escape' '.' '..' 'a/b' 'bell\u0007' ''; do
  model "$name" 1 10.0.0.1 >"$tmp/sub/named.json"
  expect 2 "cannot name its routing export file" -- "$host" simulate "$tmp/sub/named.json"
done
[ -e "$tmp/escape.atv.xml" ] && fail "a model named ../escape wrote beside its folder"
expect 0 "wrote $tmp/given.atv.xml" -- "$host" simulate "$tmp/sub/named.json" --out "$tmp/given.atv.xml"

# Texts of the model reach the terminal with their control characters
# escaped.
model 'esc\u001b]0;title\u0007' 1 10.9.9.9 | sed 's/"top.r2"/"top.r\\u001b[2J2"/g' >"$tmp/sub/esc.json"
expect 2 'the model'"'"'s name "esc\x1B]0;title\x07" cannot name' -- "$host" simulate "$tmp/sub/esc.json"
expect 0 'warning: top.r\x1B[2J2: static route' -- "$host" simulate "$tmp/sub/esc.json" --out "$tmp/esc.atv.xml"
exit $((failures > 0))

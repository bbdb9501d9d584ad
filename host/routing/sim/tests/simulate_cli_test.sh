#!/usr/bin/env bash
# xeqhost simulate on the command line: what it prints, what it writes and
# its exit status.
# Usage: simulate_cli_test.sh XEQHOST
set -uo pipefail
host=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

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
[ -e "$tmp/off.atv.xml" ] && { echo "FAIL: wrote a file with the export off"; failures=$((failures + 1)); }
expect 0 "ospf: 1 adjacency up, 1 route installed" -- "$host" simulate "$tmp/off.json" --out "$tmp/named.atv.xml"
grep -q '<IpRteEntry addr="10.2.0.0" mask="255.255.255.0" prot="ospf" process="1">' "$tmp/named.atv.xml" ||
  { echo "FAIL: r1's OSPF route missing from the file"; failures=$((failures + 1)); }
expect 0 "wrote $tmp/on.atv.xml" -- "$host" simulate "$tmp/on.json"
expect 0 "static: 1 route installed" -- "$host" simulate "$tmp/on.json"
expect 0 "warning: top.r2: static route 172.16.0.0/16 via 10.9.9.9" -- "$host" simulate "$tmp/warned.json"
expect 1 "the next hop is unreachable" -- "$host" simulate "$tmp/warned.json" --strict
expect 0 "wrote" -- "$host" simulate "$tmp/on.json" --strict
expect 2 "cannot open the model file" -- "$host" simulate "$tmp/missing.json"
expect 2 "cannot create '$tmp/none/x.atv.xml'" -- "$host" simulate "$tmp/on.json" --out "$tmp/none/x.atv.xml"
expect 2 "simulate takes one model file" -- "$host" simulate
exit $((failures > 0))

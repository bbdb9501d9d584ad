#!/usr/bin/env bash
# A provider's full table through the host's routing work: writes the
# generated enterprise (ROUTERS routers, OSPF core, iBGP through two route
# reflectors) with two external AS nodes announcing PREFIXES prefixes each,
# then times `xeqhost simulate` on it and `xeqhost reach` of one prefix on
# the file it wrote, each with its peak resident memory.
#
#   bench/routesim/full_table.sh BUILD_DIR [ROUTERS] [PREFIXES] [WORK_DIR]
#
# 100 routers and 900,000 prefixes unless given; WORK_DIR (default
# /tmp/full_table) keeps the network and its export file.
set -euo pipefail
build=${1:?usage: full_table.sh BUILD_DIR [ROUTERS] [PREFIXES] [WORK_DIR]}
routers=${2:-100} prefixes=${3:-900000} work=${4:-/tmp/full_table}
mkdir -p "$work"
"$build/bin/routesim_full_table" "$work" "$routers" "$prefixes"

timed() { # label, command...: wall seconds, CPU seconds, peak resident MB
    local label=$1
    shift
    /usr/bin/time -f "$label: %e s wall, %U s user, %S s system, peak %M KB" "$@"
}
timed simulate "$build/bin/xeqhost" simulate "$work/bench.json" --out "$work/bench.atv.xml" |
    grep -v '^warning\|^error' | tail -n 6
ls -l "$work/bench.atv.xml"
entries=$(grep -c '<IpNextHop' "$work/bench.atv.xml" || true)
echo "next-hop entries in the file: $entries"
# One prefix of the table: the first record of the first provider's file.
prefix=$(sed -n 2p "$work/ext0.gdf" | cut -d';' -f1)
timed reach "$build/bin/xeqhost" reach --model "$work/bench.json" --routes "$work/bench.atv.xml" \
    --network "$prefix" | tail -n 3

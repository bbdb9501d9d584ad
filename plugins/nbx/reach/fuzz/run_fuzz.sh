#!/usr/bin/env bash
# Runs the libFuzzer target of reading a routing export file into the
# reachability tree for a bounded time
# (cmake/fuzz.sh does the work).
#
#   plugins/nbx/reach/fuzz/run_fuzz.sh [SECONDS] [WORK_DIR] [BUILD_DIR]
#
# SECONDS defaults to 600; WORK_DIR (default /tmp/ra_xml_fuzz) keeps the growing
# corpus; BUILD_DIR (default build) is the build whose fuzz build makes the
# target.
#
# The seeds are the golden snapshot and the bundled example, with atv.dict
# as the dictionary; an input that fails is kept as regressions/NNN.atv.xml.
# The test suite runs it as a smoke run (FUZZ_SMOKE_RUNS, see cmake/fuzz.sh):
# a fixed seed and number of inputs, keeping nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
seconds=${1:-600} work=${2:-/tmp/ra_xml_fuzz} build=${3:-$root/build}
export FUZZ_OPTIONS="${FUZZ_OPTIONS:-} -dict=$here/atv.dict"
exec "$root/cmake/fuzz.sh" ra_xml_fuzz "$seconds" "$work" "$build" "$here/regressions" atv.xml \
  "$root/plugins/nbx/routing/tests/golden/snapshot.atv.xml" "$root/examples/campus/campus.atv.xml"

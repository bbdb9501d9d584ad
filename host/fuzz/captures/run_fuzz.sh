#!/usr/bin/env bash
# Builds the captured routing tables' libFuzzer target with clang and runs it
# for a bounded time (cmake/fuzz.sh does the work).
#
#   host/fuzz/captures/run_fuzz.sh [SECONDS] [WORK_DIR]
#
# The seeds are seeds/*; an input that fails is kept as regressions/NNN.txt.
# The test suite runs it as a smoke run (FUZZ_SMOKE_RUNS, see cmake/fuzz.sh):
# a fixed seed and number of inputs, keeping nothing.
set -euo pipefail
seconds=${1:-600}
work=${2:-/tmp/capture_fuzz}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
exec "$root/cmake/fuzz.sh" capture_fuzz "$seconds" "$work" "$here/regressions" txt "$here"/seeds/* -- \
  -I"$root/host/routing/captures" -I"$root/host/routing/sim" -I"$root/host/include" -I"$root/host/control" -I"$root/host/editor/xeqed" \
  "$here/capture_fuzz.cpp" "$root"/host/routing/captures/*.cpp "$root/host/routing/sim/core/prefix.cpp" \
  "$root/host/routing/sim/core/routing_table.cpp" \
  $(pkg-config --cflags --libs libxml-2.0) # the library's export-file reader

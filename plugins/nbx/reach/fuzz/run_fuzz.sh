#!/usr/bin/env bash
# Builds the libFuzzer target of reading a routing export file into the
# reachability tree with clang and runs it for a bounded time (cmake/fuzz.sh
# does the work).
#
#   plugins/nbx/reach/fuzz/run_fuzz.sh [SECONDS] [WORK_DIR]
#
# SECONDS defaults to 600; WORK_DIR (default /tmp/ra_xml_fuzz) keeps the
# binary and the growing corpus. The seeds are the golden snapshot and the
# bundled example; an input that fails is kept as regressions/NNN.atv.xml.
# The test suite runs it as a smoke run (FUZZ_SMOKE_RUNS, see cmake/fuzz.sh):
# a fixed seed and number of inputs, keeping nothing.
set -euo pipefail
seconds=${1:-600}
work=${2:-/tmp/ra_xml_fuzz}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
# One compile of plug-in and host sources together: the host's own view of
# xeqed.h (its untyped C forms) is harmless to the plug-in's typed calls.
FUZZ_OPTIONS="-dict=$here/atv.dict" exec "$root/cmake/fuzz.sh" ra_xml_fuzz "$seconds" "$work" \
  "$here/regressions" atv.xml \
  "$root/plugins/nbx/routing/tests/golden/snapshot.atv.xml" "$root/examples/campus/campus.atv.xml" -- \
  -DXEQ_HOST_IMPLEMENTATION -I"$root/plugins/nbx" -I"$root/host/include" -I"$root/host/control" -I"$root/host/editor/xeqed" \
  $(pkg-config --cflags libxml-2.0) \
  "$here/ra_xml_fuzz.cpp" \
  "$root"/plugins/nbx/xml/nbx_xml.cpp \
  "$root"/plugins/nbx/routing/ra_net_data.cpp "$root"/plugins/nbx/routing/ra_xml_parser.cpp \
  "$root"/plugins/nbx/reach/ra_bt_tree.cpp "$root"/plugins/nbx/reach/ra_tree_read.cpp \
  "$root"/plugins/nbx/ipspace/*.cpp \
  "$root"/host/editor/kpllib/*.cpp "$root"/host/editor/qovlib/*.cpp "$root"/host/editor/xeqed/*.cpp \
  $(pkg-config --libs libxml-2.0)

#!/usr/bin/env bash
# Builds the dialog definitions' libFuzzer target with clang and runs it for
# a bounded time (cmake/fuzz.sh does the work).
#
#   host/fuzz/dialogs/run_fuzz.sh [SECONDS] [WORK_DIR]
#
# The seeds are the dialog definitions the plug-ins ship; an input that
# fails is kept as regressions/NNN.json. The test suite runs it as a smoke
# run (FUZZ_SMOKE_RUNS, see cmake/fuzz.sh): a fixed seed and number of
# inputs, keeping nothing.
set -euo pipefail
seconds=${1:-600}
work=${2:-/tmp/dialog_fuzz}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
exec "$root/cmake/fuzz.sh" dialog_fuzz "$seconds" "$work" "$here/regressions" json \
  "$root"/plugins/nbx/dialogs/ra/*.json "$root"/plugins/tools/dialogs/*/*.json "$root"/host/tests/probe/dialogs/*/*.json -- \
  -DXEQ_HOST_IMPLEMENTATION -I"$root/host/include" -I"$root/host/control" -I"$root/host/editor/xeqed" \
  "$here/dialog_fuzz.cpp" \
  "$root"/host/editor/kpllib/*.cpp "$root"/host/editor/qovlib/*.cpp "$root"/host/editor/xeqed/*.cpp \
  "$root"/host/editor/vyqlib/*.cpp

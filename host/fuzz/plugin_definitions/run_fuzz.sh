#!/usr/bin/env bash
# Builds the plug-in definitions' libFuzzer target with clang and runs it
# for a bounded time (cmake/fuzz.sh does the work).
#
#   host/fuzz/plugin_definitions/run_fuzz.sh [SECONDS] [WORK_DIR]
#
# The seeds are the definitions the plug-ins ship; an input that fails is
# kept as regressions/NNN.json. The test suite runs it as a smoke run
# (FUZZ_SMOKE_RUNS, see cmake/fuzz.sh): a fixed seed and number of inputs,
# keeping nothing.
set -euo pipefail
seconds=${1:-600}
work=${2:-/tmp/plugin_definition_fuzz}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
exec "$root/cmake/fuzz.sh" plugin_definition_fuzz "$seconds" "$work" "$here/regressions" json \
  "$root"/plugins/nbx/nbx.xeq.json "$root"/plugins/tools/*.xeq.json "$root"/host/tests/probe/uiprobe.xeq.json -- \
  -DXEQ_HOST_IMPLEMENTATION -DXEQHOST_INSTALLED_PLUGIN_DIR='"../plugins"' \
  -I"$root/host/include" -I"$root/host/control" -I"$root/host/editor/xeqed" -I"$root/host/program/plugins" -I"$root/host/program/session" -I"$root/host/program/picture" \
  "$here/plugin_definition_fuzz.cpp" \
  "$root"/host/program/plugins/plugin_set.cpp "$root"/host/program/plugins/plugin_loader.cpp \
  "$root"/host/program/plugins/plugin_paths.cpp "$root"/host/program/session/model_directories.cpp \
  "$root"/host/editor/kpllib/*.cpp "$root"/host/editor/qovlib/*.cpp "$root"/host/editor/xeqed/*.cpp \
  "$root"/host/editor/vyqlib/*.cpp -ldl

#!/usr/bin/env bash
# Builds the model file loader's libFuzzer target with clang and runs it for
# a bounded time (cmake/fuzz.sh does the work).
#
#   host/fuzz/run_fuzz.sh [SECONDS] [WORK_DIR]
#
# The seeds are the bundled example models, the host's fixtures and seeds/*
# (deep nesting, numbers out of range); an input that fails is kept as
# regressions/NNN.json.
# The test suite runs it as a smoke run (FUZZ_SMOKE_RUNS, see cmake/fuzz.sh):
# a fixed seed and number of inputs, keeping nothing.
set -euo pipefail
seconds=${1:-600}
work=${2:-/tmp/model_file_fuzz}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exec "$root/cmake/fuzz.sh" model_file_fuzz "$seconds" "$work" "$here/regressions" json \
  "$root"/examples/*/*.json "$root"/host/tests/fixtures/*.json "$here"/seeds/*.json -- \
  -DXEQ_HOST_IMPLEMENTATION -I"$root/host/include" -I"$root/host/control" -I"$root/host/editor/xeqed" \
  "$here/model_file_fuzz.cpp" \
  "$root"/host/editor/kpllib/*.cpp "$root"/host/editor/qovlib/*.cpp "$root"/host/editor/xeqed/*.cpp

#!/usr/bin/env bash
# Builds the preferences file's libFuzzer target with clang and runs it for
# a bounded time (cmake/fuzz.sh does the work).
#
#   host/fuzz/preferences/run_fuzz.sh [SECONDS] [WORK_DIR]
#
# The seeds are seeds/*; an input that fails is kept as regressions/NNN.prefs.
# The test suite runs it as a smoke run (FUZZ_SMOKE_RUNS, see cmake/fuzz.sh):
# a fixed seed and number of inputs, keeping nothing.
set -euo pipefail
seconds=${1:-600}
work=${2:-/tmp/preferences_fuzz}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
exec "$root/cmake/fuzz.sh" preferences_fuzz "$seconds" "$work" "$here/regressions" prefs "$here"/seeds/* -- \
  -I"$root/host/include" -I"$root/host/control" "$here/preferences_fuzz.cpp" "$root"/host/editor/kpllib/*.cpp "$root"/host/editor/qovlib/*.cpp

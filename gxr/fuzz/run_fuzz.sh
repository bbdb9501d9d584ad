#!/usr/bin/env bash
# Runs gxr's coordinate texts' libFuzzer target for a bounded time
# (cmake/fuzz.sh does the work).
#
#   gxr/fuzz/run_fuzz.sh [SECONDS] [WORK_DIR] [BUILD_DIR]
#
# SECONDS defaults to 600; WORK_DIR (default /tmp/coord_text_fuzz) keeps the growing
# corpus; BUILD_DIR (default build) is the build whose fuzz build makes the
# target.
#
# The seeds are seeds/*; an input that fails is kept as regressions/NNN.txt.
# The test suite runs it as a smoke run (FUZZ_SMOKE_RUNS, see cmake/fuzz.sh):
# a fixed seed and number of inputs, keeping nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-600} work=${2:-/tmp/coord_text_fuzz} build=${3:-$root/build}
exec "$root/cmake/fuzz.sh" coord_text_fuzz "$seconds" "$work" "$build" "$here/regressions" txt "$here"/seeds/*

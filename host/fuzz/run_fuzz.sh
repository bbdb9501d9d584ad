#!/usr/bin/env bash
# Runs the model file loader's libFuzzer target for a bounded time
# (cmake/fuzz.sh does the work).
#
#   host/fuzz/run_fuzz.sh [SECONDS] [WORK_DIR] [BUILD_DIR]
#
# SECONDS defaults to 600; WORK_DIR (default /tmp/model_file_fuzz) keeps the growing
# corpus; BUILD_DIR (default build) is the build whose fuzz build makes the
# target.
#
# The seeds are the bundled example models, the host's fixtures and seeds/*
# (deep nesting, numbers out of range); an input that fails is kept as
# regressions/NNN.json.
# The test suite runs it as a smoke run (FUZZ_SMOKE_RUNS, see cmake/fuzz.sh):
# a fixed seed and number of inputs, keeping nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-600} work=${2:-/tmp/model_file_fuzz} build=${3:-$root/build}
exec "$root/cmake/fuzz.sh" model_file_fuzz "$seconds" "$work" "$build" "$here/regressions" json \
  "$root"/examples/*/*.json "$root"/host/tests/fixtures/*.json "$here"/seeds/*.json

#!/usr/bin/env bash
# Builds the listing reader's libFuzzer target with clang and runs it for a
# bounded time (cmake/fuzz.sh does the work).
#
#   plugins/tools/tovra/fuzz/run_fuzz.sh [SECONDS] [WORK_DIR]
#
# SECONDS defaults to 600; WORK_DIR (default /tmp/listing_fuzz) keeps the
# binary and the growing corpus. The seeds are seeds/* and the test
# fixtures' listings; an input that fails is kept as regressions/NNN.txt.
# The test suite runs it as a smoke run (FUZZ_SMOKE_RUNS, see cmake/fuzz.sh):
# a fixed seed and number of inputs, keeping nothing.
set -euo pipefail
seconds=${1:-600}
work=${2:-/tmp/listing_fuzz}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
exec "$root/cmake/fuzz.sh" listing_fuzz "$seconds" "$work" "$here/regressions" txt \
  "$here"/seeds/* "$root"/plugins/tools/tests/fixtures/listings/* -- \
  -I"$root/plugins/tools/tovra" -I"$root/plugins/tools/common" \
  "$here/listing_fuzz.cpp" "$root/plugins/tools/tovra/bgp_listing.cpp"

#!/usr/bin/env bash
# fuzz.sh NAME SECONDS WORK_DIR BUILD_DIR REGRESSIONS_DIR SUFFIX [SEED...]
#   Runs the libFuzzer target NAME, built by BUILD_DIR's fuzz build
#   (BUILD_DIR/fuzz-build/bin/NAME: clang, AddressSanitizer and
#   UndefinedBehaviorSanitizer; see cmake/Fuzz.cmake), for SECONDS on a
#   corpus in WORK_DIR of the seeds and every kept regression input. It first
#   brings the fuzz build up to date (cmake --build BUILD_DIR --target
#   fuzz-build). Every input that fails is kept as REGRESSIONS_DIR/NNN.SUFFIX
#   (the next number), which the normal test suite replays; the status is
#   the fuzzer's. FUZZ_OPTIONS adds libFuzzer options (a -dict=, say).
#
#   FUZZ_SMOKE_RUNS=N makes it the test suite's smoke run instead: the
#   target as built, N inputs from the fixed seed FUZZ_SEED (default 1),
#   SECONDS ignored, on a corpus made afresh from the seeds and the kept
#   inputs; nothing is built, nothing is kept and nothing is written outside
#   WORK_DIR, so every run of the suite does the same and a failure
#   reproduces. A failing input is left in WORK_DIR for whoever runs the
#   script by hand to keep.
set -euo pipefail
name=$1 seconds=$2 work=$3 build=$4 regressions=$5 suffix=$6
shift 6
seeds=("$@")
shopt -s nullglob
build=$(cd "$build" && pwd)
binary="$build/fuzz-build/bin/$name"
smoke_runs=${FUZZ_SMOKE_RUNS:-}
if [ -z "$smoke_runs" ]; then
  cmake --build "$build" --target fuzz-build
fi
if [ ! -x "$binary" ]; then
  echo "$binary is not built: the build (cmake --build $build) makes it where clang++ is installed" >&2
  exit 2
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
if [ -n "$smoke_runs" ]; then
  corpus="$work/smoke-corpus"
  rm -rf "$corpus" "$work/tmp"
  # The targets' scratch folders too stay in the build tree.
  mkdir -p "$work/tmp"
  export TMPDIR="$work/tmp"
  limits=(-runs="$smoke_runs" -seed="${FUZZ_SEED:-1}")
else
  corpus="$work/corpus"
  mkdir -p "$regressions"
  regressions=$(cd "$regressions" && pwd)
  limits=(-max_total_time="$seconds")
fi
mkdir -p "$corpus"
for seed in "${seeds[@]}" "$regressions"/*."$suffix"; do cp "$seed" "$corpus/"; done

cd "$work"
rm -f crash-* leak-* timeout-* oom-*
status=0
# shellcheck disable=SC2086
"$binary" "${limits[@]}" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
  -print_final_stats=1 ${FUZZ_OPTIONS:-} "$corpus" || status=$?
if [ -n "$smoke_runs" ]; then
  for found in crash-* leak-* timeout-* oom-*; do
    echo "failing input left as $work/$found (not kept: the fuzz script run by hand keeps what it finds)"
  done
  exit "$status"
fi
for found in crash-* leak-* timeout-* oom-*; do
  last=$(ls "$regressions" | sed -n "s/^\([0-9]\{3\}\)\.$suffix\$/\1/p" | sort | tail -1)
  next=$(printf '%03d' $((10#${last:-0} + 1)))
  cp "$found" "$regressions/$next.$suffix"
  echo "kept $found as $regressions/$next.$suffix"
done
exit "$status"

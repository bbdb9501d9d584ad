#!/usr/bin/env bash
# Builds the browser page's acts' libFuzzer target with clang and runs it
# for a bounded time (cmake/fuzz.sh does the work). The host program's
# parts come from their sources, the page's files embedded as the build
# embeds them.
#
#   host/fuzz/acts/run_fuzz.sh [SECONDS] [WORK_DIR]
#
# The seeds are seeds/*; an input that fails is kept as regressions/NNN.json.
# The test suite runs it as a smoke run (FUZZ_SMOKE_RUNS, see cmake/fuzz.sh):
# a fixed seed and number of inputs, keeping nothing.
set -euo pipefail
seconds=${1:-600}
work=${2:-/tmp/act_fuzz}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
mkdir -p "$work"
web="$root/host/web"
cmake "-DFILES=$web/index.html;$web/app.js;$web/style.css" -DOUT="$work/web_assets.cpp" -P "$web/embed.cmake"
program="$root/host/program"
export FUZZ_OPTIONS="${FUZZ_OPTIONS:-} -dict=$here/acts.dict"
exec "$root/cmake/fuzz.sh" act_fuzz "$seconds" "$work" "$here/regressions" json "$here"/seeds/* -- \
  -DXEQ_HOST_IMPLEMENTATION -DXEQHOST_INSTALLED_PLUGIN_DIR='"../lib"' \
  -I"$root/host/include" -I"$root/host/control" -I"$root/host/editor/xeqed" -I"$program" -I"$program/session" -I"$program/picture" -I"$program/routing" -I"$program/plugins" -I"$program/web" -I"$root/host/routing/sim" -I/usr/include/editline \
  "$here/act_fuzz.cpp" "$work/web_assets.cpp" \
  "$program/web/web_server.cpp" "$program/commands.cpp" "$program/session/session.cpp" "$program/plugins/plugin_set.cpp" "$program/session/model_directories.cpp" \
  "$program/picture/model_picture.cpp" "$program/picture/auto_layout.cpp" "$program/session/in_child.cpp" "$program/session/utf8.cpp" "$program/routing/simulation_run.cpp" "$program/plugins/plugin_loader.cpp" \
  "$program/plugins/plugin_paths.cpp" "$root"/host/routing/sim/*.cpp "$root"/host/routing/sim/{core,connected_static,ospf,bgp}/*.cpp \
  "$root"/host/editor/kpllib/*.cpp "$root"/host/editor/qovlib/*.cpp "$root"/host/editor/xeqed/*.cpp \
  "$root"/host/editor/vyqlib/*.cpp $(pkg-config --cflags --libs libgvc libcgraph) -lcpp-httplib -ledit -ldl

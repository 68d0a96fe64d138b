#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

jobs="$(nproc 2>/dev/null || echo 4)"
build="$root/build"

# Short fuzzing runs of the byte-level readers, when their script exists.
if [ -x "$root/scripts/fuzz.sh" ]; then
  "$root/scripts/fuzz.sh"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMVEX_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"

# The window and page tests need a display: a private Xvfb server for this run.
if [ -z "${LUMVEX_TEST_DISPLAY:-}" ]; then
  display=":$((90 + RANDOM % 400))"
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  export DISPLAY="$display"
else
  export DISPLAY="$LUMVEX_TEST_DISPLAY"
fi

cd "$build"
# The window tests drive WebKit's compositor over Mesa's software
# rasteriser under Xvfb, whose compositor thread now and then segfaults in
# swrast_dri.so (the kernel log shows it) and takes the page with it. A test
# that fails is run once more; one that fails twice fails the run.
ctest --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2

#!/usr/bin/env bash
# Builds everything (Debug, with JUCE's assertions turned into test failures) and runs every test;
# then the Windows x64 cross build and its tests under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/debug"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build"
# Editor tests put real windows on screen: give them a virtual X display.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The Windows module and the console host that loads it under Wine, headless (Release, as shipped).
"$root/scripts/build-windows.sh" --target all
ctest --test-dir "$root/build/windows" --output-on-failure -j "$(nproc)"

#!/usr/bin/env bash
# Cross-builds the Windows x64 plug-in with MinGW-w64 (Release, in build/windows):
# build/windows/Quenfield_artefacts/Release/VST3/Quenfield.vst3. Installs what it needs first.
# Extra arguments go to `cmake --build` (scripts/test.sh adds `--target all` for the tests).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/windows"

"$root/scripts/install-deps.sh"
"$root/scripts/install-windows-deps.sh"
"$root/scripts/build-windows-libs.sh" "$root/build/windows-libs"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DQUENFIELD_WINDOWS_LIBS="$root/build/windows-libs" \
    -DQUENFIELD_BUILD_BENCHMARKS=OFF -DQUENFIELD_BUILD_TOOLS=OFF

if [ $# -eq 0 ]; then
    set -- --target Quenfield_VST3
fi
cmake --build "$build" "$@"

echo "Built $build/Quenfield_artefacts/Release/VST3/Quenfield.vst3"

#!/usr/bin/env bash
# Builds the benchmark in Release and runs it; extra arguments go to Google Benchmark.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"

"$root/scripts/install-deps.sh"

# The same configuration as the test command's Release build, which shares this folder.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target quenfield_benchmark
# The hosted editor's cost is measured in a real window: on a virtual display when there is none.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/benchmarks/quenfield_benchmark" "$@"
fi
"$build/benchmarks/quenfield_benchmark" "$@"

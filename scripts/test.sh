#!/usr/bin/env bash
# Builds and runs every test:
#  - the Debug build (build/debug), where any JUCE assertion fails the test that hit it, with the
#    editor tests on a virtual X display;
#  - the Release build (build/release, shared with the benchmark) and every test again there: Release
#    is what ships, and the optimiser must change nothing the tests see;
#  - the concurrency stress test built with ThreadSanitizer (build/tsan);
#  - a bounded run of each fuzz target (the state block, preset files, the audio path), built with
#    clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer (build/fuzz).
#    QUENFIELD_FUZZ_SECONDS sets each run's length;
#  - the Windows x64 cross build (build/windows, Release as shipped) and its tests under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build/debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENFIELD_BUILD_TESTS=ON
cmake --build "$root/build/debug"

cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DQUENFIELD_SANITIZER=thread -DQUENFIELD_BUILD_BENCHMARKS=OFF
cmake --build "$root/build/tsan" --target quenfield_stress_tests

cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQUENFIELD_SANITIZER=fuzzer -DQUENFIELD_BUILD_FUZZERS=ON \
      -DQUENFIELD_BUILD_TESTS=OFF -DQUENFIELD_BUILD_BENCHMARKS=OFF \
      -DQUENFIELD_FUZZ_SECONDS="${QUENFIELD_FUZZ_SECONDS:-20}"
cmake --build "$root/build/fuzz" --target quenfield_state_fuzzer quenfield_preset_file_fuzzer \
      quenfield_audio_fuzzer

TSAN_OPTIONS="halt_on_error=1" \
    ctest --test-dir "$root/build/tsan" -R ConcurrencyStress --output-on-failure --no-tests=error

ctest --test-dir "$root/build/fuzz" --output-on-failure --no-tests=error -j "$jobs"

# Editor tests put real windows on screen: give them a virtual X display.
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$root/build/debug" --output-on-failure --no-tests=error -j "$jobs"

# The install command shares this build without tests: ask for them again.
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENFIELD_BUILD_TESTS=ON
cmake --build "$root/build/release"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$root/build/release" --output-on-failure --no-tests=error -j "$jobs"

# The Windows module and the console host that loads it under Wine, headless.
"$root/scripts/build-windows.sh" --target all
ctest --test-dir "$root/build/windows" --output-on-failure --no-tests=error -j "$jobs"

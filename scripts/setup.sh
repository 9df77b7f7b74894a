#!/usr/bin/env bash
# Installs what Quenfield needs, builds the Release plug-in and installs Quenfield.vst3 into ~/.vst3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENFIELD_BUILD_TESTS=OFF
cmake --build "$build" --target Quenfield_VST3

bundle="$build/Quenfield_artefacts/Release/VST3/Quenfield.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Quenfield.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Quenfield.vst3"

#!/usr/bin/env bash
# Installs what Quenfield needs, builds the Release plug-in and the renderer, and installs
# Quenfield.vst3 into ~/.vst3 and quenfield-render into ~/.local/bin.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENFIELD_BUILD_TESTS=OFF
cmake --build "$build" --target Quenfield_VST3 quenfield-render

bundle="$build/Quenfield_artefacts/Release/VST3/Quenfield.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Quenfield.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Quenfield.vst3"

bin="$HOME/.local/bin"
mkdir -p "$bin"
install -m 755 "$build/tools/quenfield-render/quenfield-render" "$bin/quenfield-render"
echo "Installed $bin/quenfield-render"
case ":$PATH:" in
    *":$bin:"*) ;;
    *) echo "$bin is not on your PATH: add it (e.g. in ~/.profile) to run quenfield-render by name" ;;
esac

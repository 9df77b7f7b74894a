#!/usr/bin/env bash
# Installs what Quenfield needs, builds it in Release and installs, for the current user:
#  - the VST3 plug-in into ~/.vst3 and the LV2 plug-in into ~/.lv2, where Linux hosts look;
#  - the standalone program Quenfield and the renderer quenfield-render into ~/.local/bin;
#  - the program's desktop entry and icon under ~/.local/share, for the application menu.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENFIELD_BUILD_TESTS=OFF
cmake --build "$build" --target Quenfield_VST3 Quenfield_LV2 Quenfield_Standalone quenfield-render \
    quenfield_desktop_icons

artefacts="$build/Quenfield_artefacts/Release"

# A plug-in bundle is replaced whole, so that no file of an older version stays behind.
install_bundle() {
    local bundle="$1" folder="$2"
    mkdir -p "$folder"
    rm -rf "$folder/$(basename "$bundle")"
    cp -R "$bundle" "$folder/"
    echo "Installed $folder/$(basename "$bundle")"
}

install_bundle "$artefacts/VST3/Quenfield.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Quenfield.lv2" "$HOME/.lv2"

bin="$HOME/.local/bin"
mkdir -p "$bin"
install -m 755 "$artefacts/Standalone/Quenfield" "$bin/Quenfield"
install -m 755 "$build/tools/quenfield-render/quenfield-render" "$bin/quenfield-render"
echo "Installed $bin/Quenfield and $bin/quenfield-render"

share="${XDG_DATA_HOME:-$HOME/.local/share}"
icons="$build/tools/desktop-icon/icons"
for icon in "$icons"/*/com.marrowgate.Quenfield.*; do
    size="$(basename "$(dirname "$icon")")"
    install -D -m 644 "$icon" "$share/icons/hicolor/$size/apps/$(basename "$icon")"
done

entry="$share/applications/com.marrowgate.Quenfield.desktop"
mkdir -p "$(dirname "$entry")"
# The program's path goes inside the entry's quotes: escape what a quoted Exec argument and sed treat
# as special, so that a home folder with spaces or quotes still starts the program.
program="$(printf '%s' "$bin/Quenfield" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/[\\|&]/\\&/g')"
sed "s|@QUENFIELD_PROGRAM@|$program|" "$root/packaging/linux/com.marrowgate.Quenfield.desktop.in" > "$entry"
chmod 644 "$entry"
# Menus pick the entry up by themselves; these caches only make it quicker, where they exist.
update-desktop-database -q "$share/applications" 2>/dev/null || true
gtk-update-icon-cache -q -t "$share/icons/hicolor" 2>/dev/null || true
echo "Installed the desktop entry $entry and its icon"

case ":$PATH:" in
    *":$bin:"*) ;;
    *) echo "$bin is not on your PATH: add it (e.g. in ~/.profile) to run Quenfield and quenfield-render by name" ;;
esac

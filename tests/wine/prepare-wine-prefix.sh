#!/usr/bin/env bash
# Creates the tests' Wine prefix once (WINEPREFIX, HOME and WINEARCH come from CTest) and clears
# the plug-in's data folder in it, so that the presets-folder check sees the plug-in create it.
set -euo pipefail
wine64="$1"
wineserver="$(dirname "$wine64")/wineserver"

mkdir -p "$HOME"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    env -u DISPLAY "$wine64" wineboot --init
    "$wineserver" -w
fi

rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Marrowgate

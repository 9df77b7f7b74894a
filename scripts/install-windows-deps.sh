#!/usr/bin/env bash
# Installs the Debian 12 packages of the Windows cross build and its Wine tests, on top of
# install-deps.sh. Does nothing when all are present.
set -euo pipefail

packages=(
    # MinGW-w64 with posix threads (std::thread, std::mutex) and windres
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    # zlib for the target; libpng and libjpeg are built from Debian's sources (dpkg-source)
    libz-mingw-w64-dev dpkg-dev
    # runs the cross-built test host
    wine64
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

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

exec "$(dirname "$0")/install-deps.sh" "${packages[@]}"

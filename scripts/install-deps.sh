#!/usr/bin/env bash
# Installs the Debian 12 packages Quenfield builds and tests with, or the packages named as
# arguments instead. Does nothing when all are present.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config ccache
    # JUCE 7 from Debian, and the headers its modules read
    juce-modules-source
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
    # tests and benchmark; clang with libFuzzer and the sanitizer runtimes for the fuzz targets
    libgtest-dev libbenchmark-dev clang libclang-rt-14-dev llvm
    # FLAC and Ogg Vorbis files for the renderer (Debian's JUCE calls the system codecs), its
    # loudness measurement, and the MP3 encoder its tests make MP3 files with
    libflac-dev libvorbis-dev libogg-dev libebur128-dev lame
    # the standalone program's audio: ALSA and JACK headers (JACK is loaded at run time); the
    # JACK server its test runs against, lilv's tools that read the LV2 bundle, and the LV2
    # validator with the LV2 vocabularies it checks against (lv2-dev) and the checker it runs (sordi)
    libasound2-dev libjack-jackd2-dev jackd2 lilv-utils lv2-dev sordi
    # windows on screen in tests, real mouse and key events for them, and a font for text
    xvfb xauth xdotool fontconfig-config fonts-dejavu-core
)

if [ $# -gt 0 ]; then
    packages=("$@")
fi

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

#!/usr/bin/env bash
# Builds libpng and libjpeg for 64-bit Windows from Debian's own source packages, into a prefix
# that the Windows build links statically (Debian's JUCE has its bundled copies removed).
#
#   scripts/build-windows-libs.sh PREFIX
#
# The sources come through apt with a private sources list, package lists and cache under
# PREFIX/../, so the machine's apt configuration is neither read for sources nor changed. The
# archives used are the ones this machine already installs libpng-dev and libjpeg62-turbo-dev
# from. Does nothing once PREFIX holds a finished build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

prefix="$(realpath -m "${1:?usage: $0 PREFIX}")"
work="$prefix.work"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
stamp="$prefix/built-from.txt"

if [ -f "$stamp" ]; then
    exit 0
fi

rm -rf "$prefix" "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" \
         "$work/src"

# deb-src lines for the archives (and suites) that serve the binary packages here.
source_lines() {
    apt-cache madison libpng-dev libjpeg62-turbo-dev |
        awk -F'|' '{ split($3, f, " "); split(f[2], s, "/"); if (s[2] != "") print "deb-src", f[1], s[1], s[2] }' |
        sort -u
}
source_lines > "$work/apt/sources.list"
if [ ! -s "$work/apt/sources.list" ]; then
    # The machine's package lists are missing (a fresh image): fetch them once.
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    source_lines > "$work/apt/sources.list"
fi
if [ ! -s "$work/apt/sources.list" ]; then
    echo "apt knows no archive that serves libpng-dev and libjpeg62-turbo-dev" >&2
    exit 1
fi

apt_options=(
    -o Dir::Etc::sourcelist="$work/apt/sources.list"
    -o Dir::Etc::sourceparts="$work/apt/sources.list.d"
    -o Dir::State::lists="$work/apt/lists"
    -o Dir::Cache="$work/apt/cache"
    -o Dir::Cache::pkgcache=
    -o Dir::Cache::srcpkgcache=
    -o APT::Sandbox::User="$(id -un)"
    -o Debug::NoLocking=1
)
apt-get "${apt_options[@]}" -qq update

# The newest version of a source package whose files the archive serves: a security suite can
# list a version whose files this machine cannot reach, and then the release's version is used.
fetch_source() {
    local package="$1" version
    local versions
    versions="$(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' |
                sort -u | sort -r -V)"
    for version in $versions; do
        if (cd "$work/src" && apt-get "${apt_options[@]}" -qq --download-only source "$package=$version" \
                >/dev/null 2>"$work/src/$package.log"); then
            # apt has checked every file against the signed archive index; dpkg-source checks them
            # again and applies Debian's patches.
            (cd "$work/src" && dpkg-source -q -x "${package}_${version#*:}.dsc" "$package" \
                >/dev/null 2>>"$work/src/$package.log")
            echo "$package $version" >> "$work/versions.txt"
            return 0
        fi
        echo "$package $version: not reachable, trying an older version" >&2
    done
    echo "no source of $package could be fetched; see $work/src/$package.log" >&2
    return 1
}

fetch_source libpng1.6
fetch_source libjpeg-turbo

common=(
    -G Ninja
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix"
)

cmake -S "$work/src/libpng1.6" -B "$work/build-png" "${common[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >/dev/null
cmake --build "$work/build-png" --target install >/dev/null

# Only the static library and the headers Debian's libjpeg62-turbo-dev ships (JUCE reads
# jpegint.h too): the tools and the TurboJPEG API are not needed.
cmake -S "$work/src/libjpeg-turbo" -B "$work/build-jpeg" "${common[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -Wno-dev >/dev/null
cmake --build "$work/build-jpeg" --target jpeg-static >/dev/null
install -D -m 644 "$work/build-jpeg/libjpeg.a" "$prefix/lib/libjpeg.a"
install -m 644 "$work/build-jpeg/jconfig.h" "$work/src/libjpeg-turbo/jerror.h" \
    "$work/src/libjpeg-turbo/jmorecfg.h" "$work/src/libjpeg-turbo/jpeglib.h" \
    "$work/src/libjpeg-turbo/jpegint.h" "$prefix/include/"

cp "$work/versions.txt" "$stamp"
echo "Built for Windows from Debian's sources: $(tr '\n' ' ' < "$stamp")"

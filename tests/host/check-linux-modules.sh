#!/usr/bin/env bash
# Checks what the Linux plug-in modules offer and need: exactly their format's entry points, and
# no library of the standalone program's audio devices (ALSA, JACK) or of the renderer's file
# codecs (FLAC, Ogg Vorbis), which share their code library.
#
#   check-linux-modules.sh <JUCE version> <vst3 module .so> <lv2 module .so>
set -euo pipefail

failures=0
allowed="ld-linux-x86-64.so.2 libc.so.6 libfreetype.so.6 libgcc_s.so.1 libm.so.6 libstdc++.so.6"

# What the framework's graphics code links besides: Debian's 7.0.5 has its bundled image and zlib
# code removed and calls the system's; JUCE 8 has them built in but asks fontconfig for fonts.
case "${1%%.*}" in
    7) allowed="$allowed libjpeg.so.62 libpng16.so.16 libz.so.1" ;;
    8) allowed="$allowed libfontconfig.so.1" ;;
    *) echo "FAIL: no list of the libraries JUCE $1 needs"; exit 1 ;;
esac
shift

check() {
    local module="$1" expected_exports="$2"
    local exports needed
    exports="$(nm -D --defined-only "$module" | awk '{ print $3 }' | sort | tr '\n' ' ')"
    needed="$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')"
    echo "$(basename "$(dirname "$module")"): exports: $exports"
    echo "$(basename "$(dirname "$module")"): needs: $needed"

    if [ "$exports" != "$expected_exports " ]; then
        echo "FAIL: $module must export exactly $expected_exports"
        failures=1
    fi

    for library in $needed; do
        if ! grep -qw -- "$library" <<< "$allowed"; then
            echo "FAIL: $module needs $library"
            failures=1
        fi
    done
}

check "$1" "GetPluginFactory ModuleEntry ModuleExit"
check "$2" "lv2_descriptor lv2ui_descriptor"

[ $failures -eq 0 ] && echo "PASS"
exit $failures

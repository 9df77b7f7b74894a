#!/usr/bin/env bash
# Checks what a Windows binary offers and needs: it exports exactly the given entry points (the
# three VST3 ones for the plug-in module, none for the standalone program), and it imports only
# DLLs that come with Windows (no MinGW runtime, no libpng/libjpeg/zlib DLL).
#
#   check-module-links.sh <objdump> <module> [expected export...]
set -euo pipefail
objdump="$1"
module="$2"
shift 2
expected="$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ')"

headers="$("$objdump" -p "$module")"

exports="$(awk '/^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
               table && NF == 0 { table = 0 }
               table { print $NF }' <<< "$headers" | sort | tr '\n' ' ')"
imports="$(sed -n 's/^\s*DLL Name: //p' <<< "$headers" | sort -f | tr '\n' ' ')"

echo "exports: $exports"
echo "imports: $imports"

failures=0
if [ "$exports" != "$expected" ]; then
    echo "FAIL: the exports must be exactly: ${expected:-none}"
    failures=1
fi

system_dlls=(advapi32 comctl32 comdlg32 dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 rpcrt4
             shell32 shlwapi user32 version wininet winmm ws2_32 wsock32)
for dll in $imports; do
    name="$(tr '[:upper:]' '[:lower:]' <<< "${dll%.*}")"
    if ! printf '%s\n' "${system_dlls[@]}" | grep -qxF "$name"; then
        echo "FAIL: imports $dll, which does not come with Windows"
        failures=1
    fi
done

[ $failures -eq 0 ] && echo "PASS"
exit $failures

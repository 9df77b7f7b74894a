#!/usr/bin/env bash
# Checks what the Windows module offers and needs: it exports exactly the three VST3 entry points,
# and it imports only DLLs that come with Windows (no MinGW runtime, no libpng/libjpeg/zlib DLL).
#
#   check-module-links.sh <objdump> <module>
set -euo pipefail
objdump="$1"
module="$2"

headers="$("$objdump" -p "$module")"

exports="$(awk '/^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
               table && NF == 0 { table = 0 }
               table { print $NF }' <<< "$headers" | sort | tr '\n' ' ')"
imports="$(sed -n 's/^\s*DLL Name: //p' <<< "$headers" | sort -f | tr '\n' ' ')"

echo "exports: $exports"
echo "imports: $imports"

failures=0
if [ "$exports" != "ExitDll GetPluginFactory InitDll " ]; then
    echo "FAIL: the exports must be exactly ExitDll GetPluginFactory InitDll"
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

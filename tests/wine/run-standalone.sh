#!/usr/bin/env bash
# Runs the Windows standalone program under Wine on a virtual display of its own, with Wine's audio
# drivers switched off, so that Windows offers it no audio device: it must say so, keep running,
# quit when its window is closed (Alt+F4) and leave its settings in %APPDATA%.
#
#   run-standalone.sh <wine64> <Quenfield.exe>     (WINEPREFIX and HOME set by the caller)
set -euo pipefail
wine="$1"
program="$2"

if [ -z "${QUENFIELD_ON_VIRTUAL_DISPLAY:-}" ]; then
    QUENFIELD_ON_VIRTUAL_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

# The console tests run Wine with no display; a Wine server they left running would give this
# program a desktop without one, where the framework's display code fails. This test runs alone
# (RUN_SERIAL), so the prefix's server can be stopped first.
"$(dirname "$wine")/wineserver" -k 2>/dev/null || true
"$(dirname "$wine")/wineserver" -w 2>/dev/null || true

log="$(mktemp)"
settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Marrowgate/Quenfield/Quenfield.settings"
rm -f "$settings"

export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};winealsa.drv,winepulse.drv,wineoss.drv,winecoreaudio.drv=d"
"$wine" "$program" > "$log" 2>&1 &
pid=$!

failures=0
fail() { echo "FAIL: $*"; failures=1; }

waited=0
until grep -q "^Quenfield: No audio device could be opened" "$log"; do
    if [ $waited -ge 120 ] || ! kill -0 $pid 2>/dev/null; then break; fi
    sleep 1
    waited=$((waited + 1))
done
grep "^Quenfield:" "$log" || true
grep -q "^Quenfield: No audio device could be opened" "$log" || fail "no message about the missing audio device"
grep -q "^Quenfield: the input is muted to prevent feedback" "$log" || fail "no message about the muted input"

sleep 3
kill -0 $pid 2>/dev/null || fail "the program did not stay up"

window="$(xdotool search --name '^Quenfield$' | head -n 1 || true)"
[ -n "$window" ] || fail "no window titled Quenfield"
[ -n "$window" ] && xdotool key --window "$window" alt+F4

status=0
for _ in $(seq 60); do
    kill -0 $pid 2>/dev/null || break
    sleep 1
done
if kill -0 $pid 2>/dev/null; then
    fail "the program did not quit when its window was closed"
    kill -9 $pid
fi
wait $pid || status=$?
[ $status -eq 0 ] || fail "the program exited with status $status"

[ -f "$settings" ] || fail "no settings in $settings"
[ -f "$settings" ] && { grep -q 'name="filterState"' "$settings" || fail "the settings hold no plug-in state"; }

if [ $failures -ne 0 ]; then
    echo "--- the program's output:"
    cat "$log"
fi
rm -f "$log"
[ $failures -eq 0 ] && echo "PASS"
exit $failures

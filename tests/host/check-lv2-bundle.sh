#!/usr/bin/env bash
# Checks the built LV2 bundle as Debian's lilv tools read it: the plug-in is found by its absolute
# URI, in the .ttl files and in the binary, with its ports and its factory presets.
#
#   check-lv2-bundle.sh <bundle> <uri>
set -euo pipefail
bundle="$1"
uri="$2"

failures=0
fail() { echo "FAIL: $*"; failures=1; }

# Only this bundle's folder, so that installed plug-ins play no part.
export LV2_PATH="$(dirname "$bundle")"

plugins="$(lv2ls)"
[ "$plugins" = "$uri" ] || fail "lv2ls lists '$plugins', expected exactly $uri"

info="$(lv2info "$uri")"
echo "$info" | sed -n '1,12p'

grep -q "^$uri\$" <<< "$info" || fail "lv2info does not find $uri"
grep -qP '^\tName:\s+Quenfield$' <<< "$info" || fail "the plug-in's name is not Quenfield"
# Hosts file it under its class: a plain effect. lilv takes any RDF class among the plug-in's types
# as its class, also one from the LV2 vocabularies, which hosts' machines have
# installed (lv2-dev and hosts ship them): read it with those in view.
class="$(LV2_PATH="$LV2_PATH:/usr/lib/lv2" lv2info "$uri" | sed -n 's/^\tClass:\s*//p')"
[ "$class" = "Plugin" ] || fail "the plug-in's class is '$class', not Plugin"
grep -qP '^\tAuthor Email:\s+mailto:support@marrowgate.com$' <<< "$info" || fail "the maker's e-mail address is not a mailto: URI"

symbols="$(sed -n 's/^\t\tSymbol:\s*//p' <<< "$info" | tr '\n' ' ')"
expected="audio_in_1 audio_in_2 audio_out_1 audio_out_2 in out latency freeWheeling enabled "
[ "$symbols" = "$expected" ] || fail "ports are '$symbols', expected '$expected'"

presets="$(sed -n '/^\tPresets:/,/^$/p' <<< "$info" | sed '1d;/^$/d;s/^\s*//' | sort | tr '\n' ' ')"
[ "$presets" = "Airy Bright Clean Dark Intimate Podcast Presence Rap Rock Warm Wide " ] \
    || fail "presets are '$presets'"

# Debian's JUCE falls back to the bare product name as a relative URI if the absolute one is
# missing at compile time: a host resolves it to a file: URI and cannot instantiate the plug-in.
for ttl in manifest.ttl dsp.ttl; do
    grep -qF "<$uri>" "$bundle/$ttl" || fail "$ttl does not name <$uri>"
    if grep -qF "<Quenfield>" "$bundle/$ttl"; then fail "$ttl names the plug-in by a relative URI"; fi
done
strings "$bundle/Quenfield.so" | grep -xF "$uri" > /dev/null || fail "the binary does not carry $uri"

[ $failures -eq 0 ] && echo "PASS"
exit $failures

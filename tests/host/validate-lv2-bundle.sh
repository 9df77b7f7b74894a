#!/usr/bin/env bash
# Checks the built LV2 bundle's .ttl files with the LV2 validator (lv2_validate, package lv2-dev,
# which checks them against the LV2 vocabularies it installs). Fails on any error but one kind,
# kept on purpose (see cmake/fix-lv2-turtle.cmake): lv2:enumeration and lv2:toggled on the plug-in's
# switch parameters, which JUCE's LV2 hosting reads although LV2 defines port properties for ports.
#
#   validate-lv2-bundle.sh <bundle> <uri>
set -euo pipefail
bundle="$1"
uri="$2"

if ! command -v lv2_validate > /dev/null || ! command -v sord_validate > /dev/null; then
    echo "FAIL: lv2_validate or sord_validate is missing: run scripts/install-deps.sh"
    exit 1
fi

ttls=("$bundle"/*.ttl)
# Unquoted globs stay as they are when nothing matches.
[ -e "${ttls[0]}" ] || { echo "FAIL: no .ttl files in $bundle"; exit 1; }

output="$(lv2_validate "${ttls[@]}" 2>&1 || true)"

failures=0
fail() { echo "FAIL: $*"; failures=1; }

core="http://lv2plug.in/ns/lv2core#"

# One of this plug-in's patch parameters, as dsp.ttl declares it.
is_parameter() {
    local name="${1#"$uri:"}"
    [ "$name" != "$1" ] && grep -A1 -xF "plug:$name" "$bundle/dsp.ttl" | grep -qxF $'\ta lv2:Parameter ;'
}

# The validator prints each error as "error: <message>" and then the subject, predicate and object
# on indented lines of their own; a message may end in a blank line.
errors=0
known=0
declare -a fields=()
finish_error() {
    [ ${#fields[@]} -gt 0 ] || return 0
    # A parse error of the Turtle reader: a message alone, which the validator does not count.
    if [ ${#fields[@]} -eq 1 ]; then
        fail "${fields[0]}"
        fields=()
        return 0
    fi
    errors=$((errors + 1))
    local message="${fields[0]}" subject="${fields[1]:-}" predicate="${fields[2]:-}" object="${fields[3]:-}"
    if [ "$message" = "Subject not in domain <${core}Port>" ] && [ "$predicate" = "${core}portProperty" ] \
        && { [ "$object" = "${core}enumeration" ] || [ "$object" = "${core}toggled" ]; } \
        && is_parameter "$subject"; then
        known=$((known + 1))
    else
        fail "$message: $subject $predicate $object"
    fi
    fields=()
}

found=""
while IFS= read -r line; do
    case "$line" in
        "error: "*)         finish_error; fields=("${line#error: }") ;;
        "       "*)         fields+=("${line#       }") ;;
        "")                 ;;
        *)
            finish_error
            case "$line" in
                "Found "*" errors among "*) found="$line" ;;
                # The validator neither counts nor reports a file it cannot parse as an error.
                "error reading "*)          fail "$line" ;;
                "Skipping file $bundle/"*)  fail "$line" ;;
                # Debian's lv2_validate names lv2core.doap.ttl, which LV2 1.18 renamed
                # lv2core.meta.ttl (the core vocabulary itself is read).
                *)                          echo "warning: $line" ;;
            esac ;;
    esac
done <<< "$output"
finish_error

if [[ "$found" =~ ^Found\ ([0-9]+)\ errors ]]; then
    [ "${BASH_REMATCH[1]}" -eq "$errors" ] || fail "the validator counts ${BASH_REMATCH[1]} errors, $errors were read here"
else
    fail "no summary from lv2_validate:"$'\n'"$output"
fi

echo "lv2_validate: $errors errors, of which $known are the kept port properties of switch parameters"
[ $failures -eq 0 ] && echo "PASS"
exit $failures

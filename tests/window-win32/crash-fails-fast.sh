#!/usr/bin/env bash
# A test program that crashes must fail at once with a failing status and Wine's line naming the
# fault's address, never hang in a crash dialog on the display until ctest's time-out, nor pass.
# Usage: tests/window-win32/crash-fails-fast.sh CRASHING_PROGRAM.exe
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
# The limit only ends a hang; the program ends well before it.
timeout 120 "$here/with-display.sh" "$here/../../scripts/wine-run" "$1" >"$output" 2>&1
status=$?
cat "$output"
if [ "$status" -eq 0 ]; then
    echo "FAIL: the crashed program ended with status 0" >&2
    exit 1
fi
if [ "$status" -eq 124 ]; then
    echo "FAIL: the crashed program hung until the time limit" >&2
    exit 1
fi
if ! grep -q "crashing now" "$output" || ! grep -Eq "Unhandled page fault on read access to 0+10 " "$output"; then
    echo "FAIL: the crash is not said in the output" >&2
    exit 1
fi
echo "crash ended the program with status $status"

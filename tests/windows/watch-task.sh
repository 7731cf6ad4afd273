#!/usr/bin/env bash
# kestrava-collect.exe watch add and remove under wine64, with Wine's own Task Scheduler: add
# creates the task "Kestrava watch NAME" from its XML, list shows the watch, remove deletes the
# task (a further schtasks /Delete of the name is then refused) and nothing else.
# Prints one line per check and "watch-task: N passed, N failed"; exits non-zero on a failure.
# Usage: tests/windows/watch-task.sh [windows-build-dir]
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/lib/build-tree.sh"
windows_build="$(cd "${1:-$(kestrava_build_path build-windows)}" && pwd)"
export WINEDEBUG=-all LANG=C.UTF-8 WINEPREFIX="${KESTRAVA_WINEPREFIX:-$windows_build/wine}"
wine=/usr/lib/wine/wine64
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
cp "$windows_build/kestrava-collect.exe" "$work/"
cd "$work"
name="watch-task-$$"
passed=0
failed=0
check() { # description, command...
    local what=$1
    shift
    if "$@"; then passed=$((passed + 1)); echo "ok   $what"; else failed=$((failed + 1)); echo "FAIL $what"; fi
}
run() { timeout 300 "$wine" ./kestrava-collect.exe "$@" >"$work/out" 2>"$work/err"; }
check "add creates the task" run watch add "$name" 连衣裙 --search-base http://127.0.0.1:1 --at 08:30,20:30
check "add says so" grep -q "created the task \"Kestrava watch $name\"" "$work/err"
run watch list
check "list shows the watch" grep -q "^$name	at 08:30,20:30	never" "$work/out"
check "remove" run watch remove "$name"
check "the task is gone" bash -c "! timeout 120 $wine schtasks /Delete /TN 'Kestrava watch $name' /F >/dev/null 2>&1"
check "the watch is gone" bash -c "! grep -q '$name' '$work/data/watches.toml'"
echo "watch-task: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

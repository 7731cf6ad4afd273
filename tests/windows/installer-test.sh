#!/usr/bin/env bash
# Installs Kestrava for Windows as a user does, under wine64, and takes it away again:
#  - the installer (kestrava-<version>-win64-setup.exe) runs silently (/S) in a Wine prefix of
#    its own; the programs, the installed data folder, the uninstaller, the uninstall entry under
#    HKCU and (when the window is in the package) the Start-menu entry for kestrava.exe are there;
#  - the installed kestrava-collect.exe collects from the sample platform, with the run history
#    and a workbook; its files go to %LOCALAPPDATA%\Kestrava, none into the installation;
#  - the uninstaller runs silently: nothing of the program is left (files, folder, Start-menu
#    entry, uninstall entry) while the user's files in %LOCALAPPDATA%\Kestrava are;
#  - the portable .zip holds the programs with data\ beside them, LICENSE and the read-me, and
#    its kestrava-collect.exe keeps its files in that data\.
# Prints one line per check and "installer-test: N passed, N failed"; exits non-zero on a failure.
# Usage: tests/windows/installer-test.sh [linux-build-dir] [windows-build-dir]
#   (the packages are made first: cpack in the Windows build directory)
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/lib/build-tree.sh"
source "$root/scripts/lib/sample-platform.sh"
linux_build="$(cd "${1:-$(kestrava_build_path build)}" && pwd)"
windows_build="$(cd "${2:-$(kestrava_build_path build-windows)}" && pwd)"
version=$(sed -n 's/^project(Kestrava VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
setup="$windows_build/kestrava-$version-win64-setup.exe"
zip="$windows_build/kestrava-$version-win64.zip"
for file in "$linux_build/sample-platform" "$setup" "$zip"; do
    [ -f "$file" ] || { echo "installer-test: $file is missing (cpack in $windows_build makes the packages)" >&2; exit 2; }
done

# A prefix of its own, kept between runs (making one takes a while); what an earlier run left
# of Kestrava in it is removed first.
export KESTRAVA_WINEPREFIX="$windows_build/wine-installer-test"
export WINEPREFIX="$KESTRAVA_WINEPREFIX"
wine() { "$root/scripts/wine-run" "$@"; }
wineserver() { /usr/lib/wine/wineserver "$@"; }
wine cmd /c echo >/dev/null 2>&1 # creates the prefix
user_folder=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
local_app_data="$user_folder/AppData/Local"
install_dir="$local_app_data/Programs/Kestrava"
user_files="$local_app_data/Kestrava"
start_menu_entry="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kestrava.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrava'
rm -rf "$install_dir" "$user_files" "$start_menu_entry"
wine reg delete "$uninstall_key" /f >/dev/null 2>&1

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
check() { # description, then the command that must succeed
    local description=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok   $description"
    else
        failed=$((failed + 1))
        echo "FAIL $description"
    fi
}
# The uninstall entry's value $1, as reg prints it; empty when there is none.
entry_value() {
    wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}
# Whether a .lnk file names $2 (shell links store the target's path in the system's code page
# and often once more in UTF-16).
link_names() {
    # grep reads to the end: with -q it would stop at the first match, and strings, cut off,
    # would fail the pipeline under pipefail.
    [ -f "$1" ] && { strings -a "$1"; strings -a -el "$1"; } | grep -iF "$2" >/dev/null
}
# Whether the uninstall entry names the installed uninstaller and this version.
uninstall_entry_right() {
    [[ "$(entry_value UninstallString)" == *'Programs\Kestrava\Uninstall.exe'* ]] &&
        [ "$(entry_value DisplayVersion)" = "$version" ]
}

sample_platform_start "$linux_build/sample-platform" "$work/platform.log" --pages 2 || exit 2
base=$SAMPLE_PLATFORM_BASE

# Installing. NSIS installers and uninstallers may hand their work to a second process:
# wineserver -w waits until every program in the prefix has ended.
wine "$setup" /S
wineserver -w
check "the installer put kestrava-collect.exe, the data folder and the uninstaller into %LOCALAPPDATA%\\Programs\\Kestrava" \
    test -f "$install_dir/bin/kestrava-collect.exe" -a -d "$install_dir/share/kestrava/data" -a -f "$install_dir/Uninstall.exe"
window_installed=false
[ -f "$install_dir/bin/kestrava.exe" ] && window_installed=true
if $window_installed; then
    check "the Start-menu entry Kestrava.lnk starts the installed kestrava.exe" \
        link_names "$start_menu_entry" 'Programs\Kestrava\bin\kestrava.exe'
else
    check "no window in this package, so no Start-menu entry" test ! -e "$start_menu_entry"
fi
check "the uninstall entry under HKCU names the uninstaller and the version" uninstall_entry_right

# No platform address of its own: without one named it says where to name it, before any request.
check "the installed programs carry no platform address" \
    bash -c '! grep -q -F "127.0.0.1:18080" "$1"/bin/*.exe' _ "$install_dir"
(cd "$work" && wine "$install_dir/bin/kestrava-collect.exe" 男装 >none.out 2>none.err)
echo "$?" >"$work/none.status"
check "without a platform address kestrava-collect.exe names platform.search_base and --search-base and exits with 2" \
    bash -c '[ "$(cat "$1/none.status")" = 2 ] && grep -q -- --search-base "$1/none.err" &&
        grep -q platform.search_base "$1/none.err"' _ "$work"

# Collecting with the installed program: its files go to the user's folder.
(cd "$work" && wine "$install_dir/bin/kestrava-collect.exe" 男装 --pages 2 --search-base "$base" --keyword-base "$base" \
    --csv rows.csv --xlsx 商品.xlsx >collect.out 2>collect.err)
echo "$?" >"$work/collect.status"
check "the installed kestrava-collect.exe collected (exit 0, rows in the CSV)" \
    bash -c '[ "$(cat "$1/collect.status")" = 0 ] && [ "$(wc -l <"$1/rows.csv")" -gt 1 ]' _ "$work"
check "it wrote the workbook (an .xlsx is a zip with the sheet in it)" \
    bash -c 'unzip -l "$1/商品.xlsx" | grep -q xl/worksheets/sheet1.xml' _ "$work"
check "it recorded the run in %LOCALAPPDATA%\\Kestrava\\data\\history.sqlite" \
    bash -c '[ "$(sqlite3 "file:$1?immutable=1" "SELECT count(*) FROM runs")" = 1 ]' _ "$user_files/data/history.sqlite"
check "it kept the keywords of the run in %LOCALAPPDATA%\\Kestrava" test -f "$user_files/高佣搜索关键词.txt"
(cd "$work" && wine "$install_dir/bin/kestrava-collect.exe" history >history.out 2>history.err)
check "kestrava-collect.exe history lists the recorded run" grep -q '男装' "$work/history.out"
check "nothing was written into the installation" \
    bash -c '[ -z "$(find "$1" -newer "$1/Uninstall.exe" -type f)" ] && [ ! -e "$1/bin/data" ]' _ "$install_dir"

# Uninstalling.
wine "$install_dir/Uninstall.exe" /S
wineserver -w
check "the uninstaller removed the installation folder" test ! -e "$install_dir"
check "and the Start-menu entry" test ! -e "$start_menu_entry"
check "and the uninstall entry" test -z "$(entry_value UninstallString)"
check "the user's files in %LOCALAPPDATA%\\Kestrava are kept" \
    test -f "$user_files/data/history.sqlite" -a -f "$user_files/高佣搜索关键词.txt"

# The portable .zip.
unzip -q "$zip" -d "$work/portable"
portable="$work/portable/kestrava-$version-win64"
check "the .zip holds kestrava-collect.exe, data\\, LICENSE and README.txt in one folder" \
    test -f "$portable/kestrava-collect.exe" -a -d "$portable/data" -a -f "$portable/LICENSE" -a -f "$portable/README.txt"
if $window_installed; then
    check "and kestrava.exe" test -f "$portable/kestrava.exe"
fi
check "the .zip carries no settings file (the build tree's names the sample platform)" \
    test ! -e "$portable/data/settings.toml"
(cd "$work" && wine "$portable/kestrava-collect.exe" 女装 --pages 1 --search-base "$base" --keyword-base "$base" \
    --csv portable.csv >portable.out 2>portable.err)
check "the portable kestrava-collect.exe keeps its history in the data\\ beside it" \
    test -f "$portable/data/history.sqlite" -a -f "$portable/高佣搜索关键词.txt"

echo "installer-test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# Tests a package as a user gets it: builds it with CPack from a built tree, puts it in place,
# collects rows from the sample platform with the packaged kestrava-collect, and checks where
# the program kept its files.
#
#   package-test.sh install BUILD_DIR   cmake --install into a temporary prefix; the program keeps
#                                       its files in the user's folder ($XDG_DATA_HOME here)
#   package-test.sh tarball BUILD_DIR   unpack the .tar.gz; the unpacked folder is the program
#                                       directory (data/ beside the programs)
#   package-test.sh deb BUILD_DIR       apt-get install the .deb, collect, apt-get remove, and
#                                       check nothing of it is left; the program keeps its files
#                                       in the user's folder. Runs only as root with
#                                       KESTRAVA_PACKAGE_TEST=1 (it changes the machine).
#   package-test.sh lintian BUILD_DIR   check the .deb with lintian; fails on any error or warning
# Exit code 77: skipped.
set -euo pipefail
kind=$1
build=$(cd "$2" && pwd)
source "$(dirname "$0")/../../scripts/lib/sample-platform.sh"

skip() {
    echo "package-test: skipped: $*"
    exit 77
}
fail() {
    echo "package-test: FAILED: $*" >&2
    exit 1
}

[ -x "$build/kestrava-collect" ] || skip "kestrava-collect is not built"
[ -x "$build/sample-platform" ] || skip "sample-platform is not built"
if [ "$kind" = lintian ]; then
    command -v lintian >/dev/null || skip "lintian is not installed"
fi
if [ "$kind" = deb ]; then
    [ "${KESTRAVA_PACKAGE_TEST:-}" = 1 ] || skip "installs a package system-wide; set KESTRAVA_PACKAGE_TEST=1 to run it"
    [ "$(id -u)" -eq 0 ] || skip "needs root"
    command -v apt-get >/dev/null && command -v dpkg-query >/dev/null || skip "needs apt-get"
    if dpkg-query -W -f='${Status}' kestrava 2>/dev/null | grep -q 'install ok installed'; then
        fail "a kestrava package is installed already; remove it first (this test does not replace it)"
    fi
fi

work=$(mktemp -d)
installed=
cleanup() {
    if [ -n "$installed" ]; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq kestrava >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The sample platform on a free port; it prints the address once it listens.
base=
if [ "$kind" != lintian ]; then
    sample_platform_start "$build/sample-platform" "$work/server.out" --quiet || fail "sample-platform did not start"
    base=$SAMPLE_PLATFORM_BASE
fi

if [ "$kind" != install ]; then
    generator=TGZ
    [ "$kind" = deb ] || [ "$kind" = lintian ] && generator=DEB
    (cd "$build" && cpack -G "$generator" -B "$work/package" >"$work/cpack.log" 2>&1) || {
        cat "$work/cpack.log"
        fail "cpack -G $generator"
    }
fi

# Collects two keywords, two pages each, with the filter keyword list fetched first (stored in
# the program directory's data/filtration.ini); checks the CSV holds rows.
collect() {
    local program=$1
    local code=0 rows
    "$program" --search-base "$base" --keyword-base "$base" --fetch-filter-keywords --pages 2 \
        --csv "$work/table.csv" 男装 女装 2>"$work/collect.err" || code=$?
    if [ "$code" -ne 0 ]; then
        cat "$work/collect.err"
        fail "$program exited with $code"
    fi
    rows=$(($(wc -l <"$work/table.csv") - 1))
    [ "$rows" -gt 0 ] || fail "no rows collected"
    echo "package-test: $program collected $rows rows"
}

# The programs carry no platform address of their own (the sample platform's is the build
# tree's only): without one named, kestrava-collect says where to name it and ends with 2.
no_builtin_address() {
    local program=$1 code=0
    shift
    for binary in "$program" "$@"; do
        ! grep -q -F '127.0.0.1:18080' "$binary" || fail "$binary carries the sample platform's address"
    done
    "$program" 男装 >"$work/none.out" 2>"$work/none.err" || code=$?
    [ "$code" -eq 2 ] || fail "$program without a platform address exited with $code"
    grep -q -- '--search-base' "$work/none.err" && grep -q 'platform.search_base' "$work/none.err" ||
        fail "$program did not say where to name the platform address: $(cat "$work/none.err")"
}

case "$kind" in
install)
    prefix="$work/prefix"
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
        cat "$work/install.log"
        fail "cmake --install"
    }
    for f in bin/kestrava bin/kestrava-collect share/kestrava/data share/applications/kestrava.desktop \
        share/icons/hicolor/scalable/apps/kestrava.svg share/man/man1/kestrava.1.gz \
        share/man/man1/kestrava-collect.1.gz share/doc/kestrava/copyright share/doc/kestrava/changelog.gz \
        share/bash-completion/completions/kestrava-collect share/zsh/vendor-completions/_kestrava-collect; do
        [ -e "$prefix/$f" ] || fail "$f was not installed"
    done
    export HOME="$work/home" XDG_DATA_HOME="$work/data-home"
    mkdir "$HOME"
    no_builtin_address "$prefix/bin/kestrava-collect" "$prefix/bin/kestrava"
    collect "$prefix/bin/kestrava-collect"
    [ -s "$XDG_DATA_HOME/kestrava/data/filtration.ini" ] || fail "the filter keyword list was not stored in \$XDG_DATA_HOME"
    [ -z "$(ls -A "$prefix/share/kestrava/data")" ] || fail "the program wrote into the installed data folder"
    [ ! -e "$prefix/bin/data" ] && [ ! -e "$HOME/.local" ] || fail "the program kept files elsewhere"
    ;;
tarball)
    tarball=$(ls "$work"/package/kestrava-*.tar.gz)
    mkdir "$work/unpacked"
    tar -xzf "$tarball" -C "$work/unpacked"
    folder=$(ls -d "$work"/unpacked/kestrava-*)
    for f in kestrava kestrava-collect data kestrava.desktop kestrava.svg LICENSE kestrava.1 kestrava-collect.1; do
        [ -e "$folder/$f" ] || fail "$f missing from the archive"
    done
    # A home without a kestrava folder: the unpacked folder itself must be used.
    export HOME="$work/home" XDG_DATA_HOME=
    mkdir "$HOME"
    no_builtin_address "$folder/kestrava-collect" "$folder/kestrava"
    [ ! -e "$folder/data/settings.toml" ] || fail "the archive carries the build tree's settings file"
    collect "$folder/kestrava-collect"
    [ -s "$folder/data/filtration.ini" ] || fail "the filter keyword list was not stored beside the program"
    [ ! -e "$HOME/.local/share/kestrava" ] || fail "a per-user folder was made although data/ is beside the program"
    ;;
deb)
    deb=$(ls "$work"/package/kestrava_*.deb)
    installed=yes
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=120 --no-install-recommends "$deb" \
        >"$work/apt.log" 2>&1 || {
        cat "$work/apt.log"
        fail "apt-get install $deb"
    }
    dpkg-query -L kestrava >"$work/files"
    for f in /usr/bin/kestrava /usr/bin/kestrava-collect /usr/share/kestrava/data /usr/share/applications/kestrava.desktop \
        /usr/share/icons/hicolor/scalable/apps/kestrava.svg /usr/share/man/man1/kestrava.1.gz \
        /usr/share/man/man1/kestrava-collect.1.gz /usr/share/doc/kestrava/copyright \
        /usr/share/doc/kestrava/changelog.gz /usr/share/bash-completion/completions/kestrava-collect \
        /usr/share/zsh/vendor-completions/_kestrava-collect; do
        grep -qx "$f" "$work/files" || fail "$f is not in the package"
        [ -e "$f" ] || fail "$f was not installed"
    done
    # A user's first start: the program's files go to the user's folder, never under /usr.
    export HOME="$work/home" XDG_DATA_HOME=
    mkdir "$HOME"
    no_builtin_address /usr/bin/kestrava-collect /usr/bin/kestrava
    collect /usr/bin/kestrava-collect
    [ -s "$HOME/.local/share/kestrava/data/filtration.ini" ] || fail "the filter keyword list was not stored in the user's folder"
    [ -z "$(ls -A /usr/share/kestrava/data)" ] || fail "the program wrote into /usr/share/kestrava/data"
    [ ! -e /usr/bin/data ] || fail "the program made /usr/bin/data"

    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=120 kestrava >"$work/apt.log" 2>&1 || {
        cat "$work/apt.log"
        fail "apt-get remove kestrava"
    }
    installed=
    if dpkg-query -W -f='${Status}' kestrava 2>/dev/null | grep -q 'install ok installed'; then
        fail "kestrava is still installed"
    fi
    # Every file of the package is gone, and every folder that only the package used.
    while read -r path; do
        [ -d "$path" ] && continue
        [ ! -e "$path" ] || fail "$path is left after removal"
    done <"$work/files"
    [ ! -e /usr/share/kestrava ] || fail "/usr/share/kestrava is left after removal"
    echo "package-test: installed $(wc -l <"$work/files") paths and removed them cleanly"
    ;;
lintian)
    deb=$(ls "$work"/package/kestrava_*.deb)
    code=0
    lintian --info --display-info --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 || code=$?
    # As root lintian adds that running as root is not recommended: about the run, not the package.
    grep -vx 'running with root privileges is not recommended!' "$work/lintian.out" || true
    [ "$code" -eq 0 ] || fail "lintian exited with $code"
    ! grep -q '^[EW]: ' "$work/lintian.out" || fail "lintian reports errors or warnings"
    echo "package-test: lintian finds no error or warning in $(basename "$deb")"
    ;;
*)
    fail "unknown kind $kind (install, tarball, deb or lintian)"
    ;;
esac

# shellcheck shell=bash
# Sourced by the scripts: the builds, their folders and their options are the presets of
# CMakePresets.json, each built in the folder named as its preset (build/, build-windows/,
# build-windows-i686/, build-sanitize/, build-tsan/, build-fuzz/). KESTRAVA_BUILD_DIR puts
# the normal build (preset "build") in another folder, relative to the source tree.

kestrava_source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# kestrava_build_dir PRESET: prints the folder of the preset's build, relative to the source tree.
kestrava_build_dir() {
    if [ "$1" = build ] && [ -n "${KESTRAVA_BUILD_DIR:-}" ]; then
        echo "$KESTRAVA_BUILD_DIR"
    else
        echo "$1"
    fi
}

# kestrava_configure PRESET [cmake args...]: configures the preset's build when its folder has
# none yet, when the presets changed since, or when extra arguments are given; a build that is
# there already reconfigures itself as it builds, so a second run costs nothing here.
kestrava_configure() {
    local preset=$1 dir
    shift
    dir=$(kestrava_build_dir "$preset")
    (
        cd "$kestrava_source_dir" || exit
        if [ ! -f "$dir/build.ninja" ] || [ CMakePresets.json -nt "$dir/CMakeCache.txt" ] || [ $# -gt 0 ]; then
            cmake --preset "$preset" -B "$dir" "$@" >/dev/null
        fi
    )
}

# kestrava_build PRESET [cmake --build args...]: builds the preset's build (its targets, or those
# named by --target).
kestrava_build() {
    local preset=$1 dir
    shift
    dir=$(kestrava_build_dir "$preset")
    (
        cd "$kestrava_source_dir" || exit
        # A build preset knows only its own folder; one moved elsewhere is built by folder.
        if [ "$dir" = "$preset" ]; then
            cmake --build --preset "$preset" "$@"
        else
            CCACHE_BASEDIR=$kestrava_source_dir cmake --build "$dir" "$@"
        fi
    )
}

# kestrava_test PRESET [ctest args...]: runs the preset's tests (its filter and environment).
kestrava_test() {
    local preset=$1 dir
    shift
    dir=$(kestrava_build_dir "$preset")
    (cd "$kestrava_source_dir" && ctest --preset "$preset" --test-dir "$dir" "$@")
}

# kestrava_build_path PRESET: prints the absolute path of the preset's build folder (which must exist).
kestrava_build_path() {
    (cd "$kestrava_source_dir" && cd "$(kestrava_build_dir "$1")" && pwd)
}

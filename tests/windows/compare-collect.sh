#!/usr/bin/env bash
# Runs the Linux kestrava-collect and the Windows kestrava-collect.exe (under wine64) against one
# sample platform with the same options, and compares, byte for byte: the requests each asked
# (in order), the --links, --csv and --json files, the sheet of the --xlsx workbook, the keyword
# file and the filter keyword list each wrote into its program directory, the run as the history
# recorded it (history show 1 --csv), the closing summary and the exit status.
#
# Keywords in Chinese come from arguments and from keyword files (GBK, and UTF-8 with a byte-order
# mark); some output files have Chinese names. Wine is run in a UTF-8 locale (scripts/wine-run),
# so it hands the program its arguments as the Unicode characters the shell passed as UTF-8; the
# program reads them through the wide-character command line.
#
# The search address carries the time of the request (&t=...): its digits are compared as shape
# only. Prints one line per case and "compare-collect: N passed, N failed"; exits non-zero on a
# failure.
# Usage: tests/windows/compare-collect.sh [linux-build-dir] [windows-build-dir]
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/lib/build-tree.sh"
source "$root/scripts/lib/sample-platform.sh"
linux_build="$(cd "${1:-$(kestrava_build_path build)}" && pwd)"
windows_build="$(cd "${2:-$(kestrava_build_path build-windows)}" && pwd)"
for program in "$linux_build/kestrava-collect" "$linux_build/sample-platform" "$windows_build/kestrava-collect.exe"; do
    [ -x "$program" ] || [ -f "$program" ] || { echo "compare-collect: $program is missing" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Two keywords always fail (status 500, a reset connection), so the retries show in the requests.
sample_platform_start "$linux_build/sample-platform" "$work/platform.log" --pages 2 \
    --fault-keyword status500=故障 --fault-keyword reset=断开 || exit 2
base=$SAMPLE_PLATFORM_BASE

# Keyword files: GBK with CR LF, and UTF-8 with a byte-order mark.
printf '连衣裙\r\n运动鞋\r\nphone case\r\n' | iconv -f UTF-8 -t GBK >"$work/keywords-gbk.txt"
printf '\xEF\xBB\xBF男装\n女装 夏季\n' >"$work/keywords-utf8.txt"
# A settings file with a Chinese name: a short pace and two retries of a failed page.
printf '[pace]\ninterval_ms = 20\nretries = 2\nretry_wait_ms = 10\n' >"$work/设置.toml"

# Each case: a name, then the options (outputs are added by the case itself).
cases=(
    "arguments|男装 T恤 --pages 2"
    "gbk-file|--keywords keywords-gbk.txt --pages 2 --no-filter-keywords"
    "utf8-file-and-arguments|--keywords keywords-utf8.txt 手机 --pages 1 --commission 5:80 --encoding gbk"
    "fetched-filter-list|--fetch-filter-keywords 女装 --pages 2 --shop tmall --days-left 10"
    "criteria|连衣裙 --rate-low 20 --rate-high 90 --price-low 10 --price-high 500 --monthly-sales 0 --expenditure=-1:100000"
    "settings-file-retries|--settings 设置.toml 男装 故障 断开 --pages 1"
    "no-history|女装 --pages 1 --no-history"
)

# Lines of the platform's log after line $1, once no new line has come for 300 ms.
requests_after() {
    local from=$1 count=-1
    while :; do
        local now
        now=$(wc -l <"$work/platform.log")
        [ "$now" -eq "$count" ] && break
        count=$now
        sleep 0.3
    done
    tail -n +"$((from + 1))" "$work/platform.log" >"$2"
}

# Keeps the shape of the time value: digits become 9.
normalise_time() {
    sed -E ':a; s/([&?]t=[^ &0-8]*)[0-8]/\19/; ta' "$1"
}

# Runs one side in its own program directory: $1 side (linux or windows), $2 case, rest: options.
run_side() {
    local side=$1 name=$2
    shift 2
    local dir="$work/$side/$name"
    mkdir -p "$dir/data"
    cp "$work/keywords-gbk.txt" "$work/keywords-utf8.txt" "$work/设置.toml" "$dir/"
    local from
    from=$(wc -l <"$work/platform.log")
    local status
    if [ "$side" = linux ]; then
        cp "$linux_build/kestrava-collect" "$dir/"
        (cd "$dir" && LANG=C.UTF-8 LC_ALL=C.UTF-8 ./kestrava-collect "$@" --search-base "$base" --keyword-base "$base" \
            --links 链接.txt --csv rows.csv --json 商品.json --xlsx 表格.xlsx >stdout.txt 2>stderr.txt)
        status=$?
        (cd "$dir" && ./kestrava-collect history show 1 --csv history.csv >/dev/null 2>&1)
    else
        cp "$windows_build/kestrava-collect.exe" "$dir/"
        (cd "$dir" && "$root/scripts/wine-run" ./kestrava-collect.exe "$@" --search-base "$base" --keyword-base "$base" \
            --links 链接.txt --csv rows.csv --json 商品.json --xlsx 表格.xlsx >stdout.txt 2>stderr.txt)
        status=$?
        (cd "$dir" && "$root/scripts/wine-run" ./kestrava-collect.exe history show 1 --csv history.csv >/dev/null 2>&1)
    fi
    echo "$status" >"$dir/exit-status"
    # The workbook's file times differ; its sheet must not.
    [ -f "$dir/表格.xlsx" ] && unzip -p "$dir/表格.xlsx" xl/worksheets/sheet1.xml >"$dir/sheet1.xml"
    requests_after "$from" "$dir/requests.raw"
    normalise_time "$dir/requests.raw" >"$dir/requests.txt"
    # A request that got no answer is explained in the backend's own words (libcurl's or WinHTTP's):
    # those two reason lines are compared by their cause only.
    sed -n '/^Summary/,$p' "$dir/stderr.txt" | tr -d '\r' |
        sed -E 's/^(    (no connection|time-out): ).*/\1(the backend'"'"'s own words)/' >"$dir/summary.txt"
}

passed=0
failed=0
for entry in "${cases[@]}"; do
    name="${entry%%|*}"
    read -r -a options <<<"${entry#*|}"
    run_side linux "$name" "${options[@]}"
    run_side windows "$name" "${options[@]}"
    differences=()
    for file in requests.txt 链接.txt rows.csv 商品.json sheet1.xml history.csv 高佣搜索关键词.txt data/filtration.ini \
        summary.txt exit-status; do
        left="$work/linux/$name/$file"
        right="$work/windows/$name/$file"
        if [ -e "$left" ] || [ -e "$right" ]; then
            cmp -s "$left" "$right" || differences+=("$file")
        fi
    done
    requests=$(wc -l <"$work/linux/$name/requests.txt")
    rows=$(($(wc -l <"$work/linux/$name/rows.csv" 2>/dev/null || echo 1) - 1))
    if [ "$requests" -eq 0 ] || [ ! -s "$work/linux/$name/链接.txt" ] || [ ! -s "$work/linux/$name/sheet1.xml" ]; then
        differences+=("(the Linux run asked nothing or wrote no links or no workbook)")
    fi
    # Recorded, unless the case says --no-history.
    if [[ " ${options[*]} " != *" --no-history "* ]] && [ ! -s "$work/linux/$name/history.csv" ]; then
        differences+=("(the Linux run recorded no history)")
    fi
    if ((${#differences[@]})); then
        failed=$((failed + 1))
        echo "FAIL $name: ${differences[*]}"
        for file in "${differences[@]}"; do
            [ -e "$work/linux/$name/$file" ] || continue
            diff <(od -c "$work/linux/$name/$file" 2>/dev/null | head -c 2000) \
                <(od -c "$work/windows/$name/$file" 2>/dev/null | head -c 2000) | head -20
        done
        echo "  windows stderr:"; head -c 1500 "$work/windows/$name/stderr.txt"
    else
        passed=$((passed + 1))
        echo "ok   $name: $requests requests, $rows rows, links, csv, json, sheet, history, keyword file, summary identical"
    fi
done
echo "compare-collect: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

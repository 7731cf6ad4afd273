# shellcheck shell=bash
# Sourced by the scripts that collect from the bundled sample platform (tools/sample-platform).
#
#   sample_platform_start PROGRAM LOG [platform options...]
#
# starts PROGRAM (a build's sample-platform) in the background with its output in the file LOG,
# on a free loopback port unless the options name one (--port N), and returns once it listens,
# with SAMPLE_PLATFORM_PORT, SAMPLE_PLATFORM_BASE (http://127.0.0.1:PORT) and SAMPLE_PLATFORM_PID
# set. It stops the platform when the script exits, before the EXIT trap the script had set
# (set yours first: a later trap replaces this one; sample_platform_stop stops it earlier). When
# the platform does not come up within 10 s, it says why on standard error and returns 1.

# The line the platform prints once it listens.
sample_platform_announcement='^sample-platform listening on http://127\.0\.0\.1:\([0-9][0-9]*\)$'

sample_platform_start() {
    local program=$1 log=$2
    shift 2
    local port_given=
    for option in "$@"; do
        case $option in --port | --port=*) port_given=1 ;; esac
    done
    [ -n "$port_given" ] || set -- --port 0 "$@"
    : >"$log"
    "$program" "$@" >"$log" 2>&1 &
    SAMPLE_PLATFORM_PID=$!
    # The platform is stopped first, so a cleanup that removes its log's folder comes after it.
    local earlier
    earlier=$(trap -p EXIT)
    # In a subshell bash still shows the script's trap, which is not the subshell's to run.
    if [ -n "$earlier" ] && [ "$BASHPID" = "$$" ]; then
        eval "set -- $earlier"
        # shellcheck disable=SC2064 # the earlier trap is joined now, as it stands
        trap "sample_platform_stop; $3" EXIT
    else
        trap sample_platform_stop EXIT
    fi
    SAMPLE_PLATFORM_PORT=
    for _ in $(seq 1 500); do
        SAMPLE_PLATFORM_PORT=$(sed -n "s|$sample_platform_announcement|\\1|p" "$log" 2>/dev/null || true)
        [ -n "$SAMPLE_PLATFORM_PORT" ] && break
        kill -0 "$SAMPLE_PLATFORM_PID" 2>/dev/null || break
        sleep 0.02
    done
    if [ -z "$SAMPLE_PLATFORM_PORT" ]; then
        echo "the sample platform ($program) did not start:" >&2
        cat "$log" >&2
        sample_platform_stop
        return 1
    fi
    SAMPLE_PLATFORM_BASE="http://127.0.0.1:$SAMPLE_PLATFORM_PORT"
    export SAMPLE_PLATFORM_PORT SAMPLE_PLATFORM_BASE
}

# sample_platform_stop: stops the platform sample_platform_start started, if it still runs.
sample_platform_stop() {
    if [ -n "${SAMPLE_PLATFORM_PID:-}" ]; then
        kill "$SAMPLE_PLATFORM_PID" 2>/dev/null || true
        wait "$SAMPLE_PLATFORM_PID" 2>/dev/null || true
        SAMPLE_PLATFORM_PID=
    fi
}

#!/usr/bin/env bash
# Runs a command with an X display for Wine's windows: the one given, or a virtual one of its own.
# Usage: tests/window-win32/with-display.sh COMMAND [arguments...]
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$@"

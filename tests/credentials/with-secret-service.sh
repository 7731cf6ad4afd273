#!/bin/sh
# Runs a command beside a real Secret Service: a private D-Bus session with gnome-keyring's
# secrets component, its login keyring made and unlocked with a throwaway password, in a
# temporary home that is removed afterwards. Usage: with-secret-service.sh COMMAND [ARG...]
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
HOME=$home XDG_RUNTIME_DIR=$home/runtime XDG_DATA_HOME=$home/data
export HOME XDG_RUNTIME_DIR XDG_DATA_HOME
# The command's own exit status, not dbus-run-session's, is the test's.
dbus-run-session -- sh -c '
    printf "throwaway" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    status=0
    "$@" || status=$?
    echo "$status" >"$HOME/status"' sh "$@"
exit "$(cat "$home/status")"

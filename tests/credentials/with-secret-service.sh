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
# The daemon runs in the foreground as this script's child, so that it is ended by its own id
# (and has stopped writing its keyring) before the home goes. The command waits for it to own
# the Secret Service's name on the bus. The command's own exit status is the test's.
dbus-run-session -- sh -c '
    printf "throwaway" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
    keyring=$!
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 500 ] || ! kill -0 "$keyring" 2>/dev/null; then
            echo "with-secret-service.sh: gnome-keyring-daemon did not take the Secret Service name" >&2
            exit 1
        fi
    done
    status=0
    "$@" || status=$?
    kill "$keyring"
    wait "$keyring" || true
    echo "$status" >"$HOME/status"' sh "$@"
exit "$(cat "$home/status")"

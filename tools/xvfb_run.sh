#!/bin/sh
# Runs a command under an Xvfb of its own, as `xvfb-run -a` does, without its race: `xvfb-run -a`
# takes the first number without a lock file and only then starts the server, so two of them
# started at once (a parallel test run on a busy machine) can take the same number, and one test
# then runs on the other's server or on none. Here the choice and the server's start are one
# step under a lock that every run of this script takes.
#   xvfb_run.sh "SERVER ARGUMENTS" COMMAND [ARGUMENT...]
# The command's exit status is the script's; 1 when no server starts.
set -u
server_arguments=$1
shift
folder=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-run.XXXXXX") || exit 1
server=""
stop() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$folder"
}
trap 'stop; exit 129' HUP
trap 'stop; exit 130' INT
trap 'stop; exit 143' TERM

exec 9>>"/tmp/.quillet-xvfb-run.$(id -u).lock"
flock 9
number=100
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do
    number=$((number + 1))
done
# shellcheck disable=SC2086 # the server's arguments are words, as xvfb-run -s takes them
Xvfb ":$number" -nolisten tcp $server_arguments >"$folder/server.log" 2>&1 9>&- &
server=$!
# A client may connect once the socket is there: the server answers it when its loop runs.
until [ -S "/tmp/.X11-unix/X$number" ]; do
    if ! kill -0 "$server" 2>/dev/null; then
        echo "xvfb_run.sh: Xvfb :$number did not start:" >&2
        cat "$folder/server.log" >&2
        server=""
        stop
        exit 1
    fi
    sleep 0.05
done
flock -u 9
exec 9>&-

DISPLAY=":$number"
export DISPLAY
unset XAUTHORITY
"$@"
status=$?
stop
exit "$status"

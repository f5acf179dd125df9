#!/bin/sh
# Runs a test program against a simulator daemon of its own: a fresh runtime folder, the
# daemon started there and QC_SIM_DAEMON set; afterwards the daemon is stopped, and it must
# end cleanly and take its socket with it.
#   through-daemon.sh QCSIM PROGRAM [ARGUMENT...]
set -u
qcsim=$1
shift
runtime=$(mktemp -d) || exit 1
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
unset QC_SIM_DAEMON
"$qcsim" daemon 2>"$runtime/daemon.log" &
daemon=$!
tries=0
until grep -q "serving" "$runtime/daemon.log" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1000 ] || ! kill -0 "$daemon" 2>/dev/null; then
        echo "the simulator daemon did not start:" >&2
        cat "$runtime/daemon.log" >&2
        kill "$daemon" 2>/dev/null
        rm -rf "$runtime"
        exit 1
    fi
    sleep 0.01
done
QC_SIM_DAEMON=1 "$@"
status=$?
kill -TERM "$daemon"
wait "$daemon"
daemon_status=$?
if [ "$status" -ne 0 ]; then
    echo "what the simulator daemon said:" >&2
    cat "$runtime/daemon.log" >&2
fi
if [ "$daemon_status" -ne 0 ] || [ -e "$runtime/Tarvel/qcsim" ]; then
    echo "the simulator daemon did not end cleanly (status $daemon_status):" >&2
    cat "$runtime/daemon.log" >&2
    status=1
fi
rm -rf "$runtime"
exit "$status"

#!/bin/sh
# scripts/run as a user runs it without a display while XDG_RUNTIME_DIR names a folder that does
# not exist yet and that another library makes once the programs run (as dconf does): the
# console must still meet the simulator daemon, and the script says where they meet. And the
# gallery, which needs a display, says so instead of running on unseen.
#   run-script-test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build_dir=$2
tmp=$(mktemp -d) || exit 1
chmod 700 "$tmp"
trap 'kill "$maker" 2>/dev/null; rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"
export XDG_RUNTIME_DIR="$tmp/missing"
unset DISPLAY QC_SIM_DAEMON QC_SIM_SCENARIO QC_TUSBAUDIO_LIBRARY
# The folder appears as soon as the daemon serves, before the console starts.
(
    while [ ! -S "$tmp/state/Tarvel/qcsim" ]; do sleep 0.02; done
    mkdir -m 700 "$tmp/missing"
) &
maker=$!
# The picture goes to the test's own folder: the build folder is compared by another test meanwhile.
QC_RUN_NO_BUILD=1 QC_RUN_BUILD_DIR="$build_dir" QC_RUN_PICTURE="$tmp/quillet-console.png" "$source_dir/scripts/run" \
    >"$tmp/run.log" 2>&1
status=$?
cat "$tmp/run.log"
failed=0
if [ "$status" -ne 0 ]; then
    echo "FAILED: scripts/run ended with $status: the console did not show the unit" >&2
    failed=1
fi
if [ ! -s "$tmp/quillet-console.png" ] || ! grep -q "^Screenshot written to $tmp/quillet-console.png\$" "$tmp/run.log"; then
    echo "FAILED: scripts/run wrote no picture of the console where it was asked to" >&2
    failed=1
fi
if ! grep -q "^run: XDG_RUNTIME_DIR is not used: .*; using $tmp/state instead" "$tmp/run.log"; then
    echo "FAILED: scripts/run does not say that it leaves XDG_RUNTIME_DIR aside" >&2
    failed=1
fi
if ! grep -q "^run: the console and the simulator daemon meet at $tmp/state/Tarvel/qcsim\$" "$tmp/run.log"; then
    echo "FAILED: scripts/run does not say where the console meets the daemon" >&2
    failed=1
fi
# The gallery is a window to use: without a display it says so and ends at once.
if timeout 60 env QC_RUN_NO_BUILD=1 QC_RUN_BUILD_DIR="$build_dir" "$source_dir/scripts/run" --gallery \
    >"$tmp/gallery.log" 2>&1; then
    echo "FAILED: scripts/run --gallery without a display ended with 0" >&2
    failed=1
elif ! grep -q "^run: the gallery is a window to use: it needs a display" "$tmp/gallery.log"; then
    echo "FAILED: scripts/run --gallery without a display does not say why it ends:" >&2
    cat "$tmp/gallery.log" >&2
    failed=1
fi
[ "$failed" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$failed"

#!/bin/sh
# Test programs list their tests without reaching an X display. CTest lists them before any
# test runs, with CTest's own environment, where DISPLAY may name a server that is not the
# tests' (or none, which JUCE takes for ":0", possibly another program's Xvfb): a listing that
# opened it would end with it, or wait on it. Run under xvfb-run; the server is stopped while
# each program lists, so that a listing that reaches it waits until the time limit.
#   check_test_listing.sh PROGRAM...
set -u
number=${DISPLAY#*:}
number=${number%%.*}
server=$(tr -d ' \n' < "/tmp/.X$number-lock" 2>/dev/null)
if [ -z "$server" ] || ! kill -0 "$server" 2>/dev/null; then
    echo "FAILED: no X server of its own at DISPLAY=${DISPLAY:-} (run under xvfb-run)"
    exit 1
fi
list=$(mktemp) || exit 1
kill -STOP "$server"
trap 'kill -CONT "$server"; rm -f "$list"' EXIT
failed=0
for program in "$@"; do
    if ! timeout 60 "$program" --gtest_list_tests >"$list" 2>&1; then
        echo "FAILED: $program --gtest_list_tests did not list its tests without the X server:"
        tail -5 "$list"
        failed=1
    elif ! grep -q '^  ' "$list"; then
        echo "FAILED: $program --gtest_list_tests listed no test"
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "$# programs listed their tests without the X server"
exit "$failed"

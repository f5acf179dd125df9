#!/usr/bin/env bash
# Runs CTest in the current build folder on JOBS cores, with the tests weighed by the share of a
# core they take (their RESOURCE_GROUPS "cpus:N", in quarters of a core; see qc_add_test). A
# test that drives a real X server spends most of its time waiting on it (a GUI binary of the
# framework some 5 % of a core, a program test with the console, the simulator's daemon and
# the X server beside it under half a core): those run three or four to a core, the others one
# to a core, as a plain "ctest -j JOBS" runs them all. At most three tests a core run at once.
# Usage: tools/run_tests.sh JOBS [ctest arguments...]
set -euo pipefail
jobs="$1"
shift
mkdir -p Testing
spec="$PWD/Testing/cpu-quarters.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": %d}]}]}\n' \
    $((4 * jobs)) >"$spec"
exec ctest --output-on-failure -j $((3 * jobs)) --resource-spec-file "$spec" "$@"

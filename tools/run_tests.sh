#!/usr/bin/env bash
# Runs CTest in the current build folder on JOBS cores, each core in four parts, and each test
# taking the parts its RESOURCE_GROUPS "cpus:N" say (see qc_add_test): a test that drives a real
# X server spends most of its time waiting on it (a GUI binary of the framework some 5 % of a
# core, a program test with the console, the simulator's daemon and the X server beside it 10 to
# 20 %) and takes one part; any other test, which computes, takes three. So each core runs one
# test that computes beside one that waits, or up to three that wait, where a plain
# "ctest -j JOBS" would leave a core to one waiting test. The clang checks, the longest that
# compute, are started first (their COST), so that they run beside the waiting tests.
# Usage: tools/run_tests.sh JOBS [ctest arguments...]
set -euo pipefail
jobs="$1"
shift
mkdir -p Testing
spec="$PWD/Testing/cpu-parts.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": %d}]}]}\n' \
    $((4 * jobs)) >"$spec"
exec ctest --output-on-failure -j $((3 * jobs)) --resource-spec-file "$spec" "$@"

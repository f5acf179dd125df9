#!/usr/bin/env bash
# Compiler and linker launcher of scripts/buildtime: runs one build step and appends one line
# to $QC_BUILDTIME_LOG: kind, the step's CMakeFiles/<target>.dir folder, its output, its start
# and end (seconds) and the user and system CPU seconds it took. One short write per line, so
# that parallel steps never interleave.
kind="$1"
shift
out=""
dir=""
prev=""
for arg in "$@"; do
    if [ "$prev" = "-o" ]; then out="$arg"; fi
    # The first object names the target (a precompiled header's path may come before it).
    if [ -z "$dir" ] && [[ "$arg" == *CMakeFiles/*.dir/*.o ]]; then dir="${arg%%.dir/*}.dir"; fi
    prev="$arg"
done
if [ -z "$QC_BUILDTIME_LOG" ]; then exec "$@"; fi
times_file="$QC_BUILDTIME_LOG.$$"
start=$EPOCHREALTIME
TIMEFORMAT='%3U %3S'
{ time "$@" 2>&4; } 4>&2 2>"$times_file"
rc=$?
end=$EPOCHREALTIME
read -r user system <"$times_file"
rm -f "$times_file"
printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$kind" "${dir:--}" "${out:--}" "$start" "$end" "$user" "$system" >>"$QC_BUILDTIME_LOG"
exit $rc

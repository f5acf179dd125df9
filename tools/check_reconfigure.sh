#!/usr/bin/env bash
# Configures a tree twice and fails when the second configure of the unchanged tree writes
# anything with other content than the first: a value stamped at configure time (a clock, a
# random name) would rebuild every program at each scripts/build of an unchanged tree. When the
# build was complete before, Ninja must also find nothing to do after the second configure.
# Never skipped: the judgement rests on what the configure writes, not on the build's state.
# Usage: check_reconfigure.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
if [ ! -f "$build/build.ninja" ]; then
    echo "check_reconfigure: $build is no Ninja build folder" >&2
    exit 2
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/qc-reconfigure.XXXXXX")"
copy=".qc-reconfigure-check.ninja"
trap 'rm -rf "$work"; rm -f "$build/$copy"' EXIT

# A dry run of the build's own manifest stops at its regeneration step, which the glob check
# always schedules: a copy of it under another name has no rule that rebuilds it, so Ninja
# goes on to say what would compile and link.
dry_run() {
    cp "$build/build.ninja" "$build/$copy"
    (cd "$build" && ninja -f "$copy" -n 2>&1) || true
}
# What a configure writes: the build's text files (manifests, generated sources and headers,
# scripts), by content. Logs of the configure itself and the test results say nothing of it.
snapshot() {
    (cd "$build" && find . -type f -size -2M \
        \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' \
        -o -name '*.ninja' -o -name '*.cmake' -o -name '*.txt' -o -name '*.json' -o -name '*.xml' \
        -o -name '*.in' -o -name '*.conf' -o -name '*.version' -o -name '*.desktop' -o -name '*.sh' \) \
        ! -path './Testing/*' ! -name "$copy" ! -name 'CMakeOutput.log' ! -name 'CMakeError.log' \
        ! -name 'CMakeConfigureLog.yaml' -print0 | sort -z | xargs -0 -r sha1sum) >"$1"
}

cmake -S "$src" -B "$build" >/dev/null
before_work="$(dry_run)"
snapshot "$work/first"
# A clock read at configure time shows in its next second at the latest.
start=$(date +%s)
while [ "$(date +%s)" = "$start" ]; do sleep 0.05; done
cmake -S "$src" -B "$build" >/dev/null
snapshot "$work/second"

changed="$(diff "$work/first" "$work/second" | sed -n 's/^> [0-9a-f]*  //p' || true)"
if [ -n "$changed" ]; then
    echo "check_reconfigure: a second configure of an unchanged tree wrote other content to:" >&2
    echo "$changed" | head -20 >&2
    exit 1
fi
if grep -q 'no work to do' <<<"$before_work"; then
    after="$(dry_run)"
    if ! grep -q 'no work to do' <<<"$after"; then
        echo "check_reconfigure: a second configure of an unchanged, built tree leaves work for Ninja:" >&2
        echo "$after" | head -40 >&2
        exit 1
    fi
fi
echo "check_reconfigure: a second configure writes nothing new"

#!/usr/bin/env bash
# Configures a tree twice and fails when the second configure of the unchanged tree writes
# anything with other content than the first: a value stamped at configure time (a clock, a
# random name) would rebuild every program at each scripts/build of an unchanged tree. When the
# build was complete before, Ninja must also find nothing to do after the second configure.
# The second configure runs under a clock moved on by more than a year, a month, a day, an
# hour, a minute and a second (faketime), so that a stamp of any resolution differs, and every
# file of the build folder is compared, whatever its name.
# Never skipped: the judgement rests on what the configure writes, not on the build's state.
# Usage: check_reconfigure.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
if [ ! -f "$build/build.ninja" ]; then
    echo "check_reconfigure: $build is no Ninja build folder" >&2
    exit 2
fi
if ! command -v faketime >/dev/null 2>&1; then
    echo "check_reconfigure: faketime is missing (scripts/setup installs it)" >&2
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
# Every file of the build folder by content, but the logs: those of the configure itself,
# Ninja's log and dependency record, the test results and an install's record of what it
# installed (cmake --install and CPack write it here, the package's test among them, which may
# run meanwhile) and the test lists ctest itself writes when it starts (a test binary's listed
# tests, "NAME[1]_tests.cmake", made by any ctest run from the binary, one beside the check too)
# say nothing of what it wrote.
snapshot() {
    (cd "$build" && find . -type f \
        ! -path './Testing/*' ! -name "$copy" ! -name 'CMakeOutput.log' ! -name 'CMakeError.log' \
        ! -name 'CMakeConfigureLog.yaml' ! -name '.ninja_log' ! -name '.ninja_deps' \
        ! -name 'install_manifest*.txt' ! -name '*\[[0-9]*\]_tests.cmake' -print0 |
        xargs -0 -r -n 64 -P 4 sha1sum | sort -k 2) >"$1"
}

cmake -S "$src" -B "$build" >/dev/null
before_work="$(dry_run)"
snapshot "$work/first"
# 397 days, an hour, a minute and a second on: the year, the month, the day, the weekday, the
# hour, the minute and the second all differ from the first configure's. The files' own times
# stay the real ones (NO_FAKE_STAT), so that what is up to date stays so.
shift_seconds=$((397 * 86400 + 3600 + 60 + 1))
NO_FAKE_STAT=1 faketime -f "+${shift_seconds}" cmake -S "$src" -B "$build" >/dev/null
snapshot "$work/second"

changed="$(diff "$work/first" "$work/second" | sed -n 's/^[<>] [0-9a-f]*  //p' | sort -u || true)"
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

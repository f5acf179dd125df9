#!/usr/bin/env bash
# Configures a built tree again and fails when Ninja then finds anything to compile or link:
# a value stamped at configure time (a clock, a random name) would rebuild every program at
# each scripts/build of an unchanged tree.
# Usage: check_reconfigure.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
if [ ! -f "$build/build.ninja" ]; then
    echo "check_reconfigure: $build is no Ninja build folder" >&2
    exit 2
fi
# A dry run of the build's own manifest stops at its regeneration step, which the glob check
# always schedules: a copy of it under another name has no rule that rebuilds it, so Ninja
# goes on to say what would compile and link.
copy=".qc-reconfigure-check.ninja"
trap 'rm -f "$build/$copy"' EXIT
dry_run() {
    cp "$build/build.ninja" "$build/$copy"
    (cd "$build" && ninja -f "$copy" -n 2>&1) || true
}
# Only when the build is complete can a second configure be judged by what it leaves to do.
# A first configure takes in what changed since the build (a new commit, a new file).
cmake -S "$src" -B "$build" >/dev/null
before="$(dry_run)"
if ! grep -q 'no work to do' <<<"$before"; then
    echo "check_reconfigure: the build is not complete for the tree as it is; skipped"
    echo "$before" | head -20
    exit 77
fi
cmake -S "$src" -B "$build" >/dev/null
after="$(dry_run)"
if grep -q 'no work to do' <<<"$after"; then
    echo "check_reconfigure: a second configure leaves nothing to rebuild"
    exit 0
fi
echo "check_reconfigure: a second configure of an unchanged tree leaves work for Ninja:" >&2
echo "$after" | head -40 >&2
echo "... $(grep -c '^\[' <<<"$after" || true) steps in all" >&2
exit 1

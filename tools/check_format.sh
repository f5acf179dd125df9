#!/usr/bin/env bash
# Fails when a C or C++ file of the repository differs from what clang-format makes of it with
# the repository's .clang-format, and names each such file. Mend with
#   clang-format -i FILE...
# Usage: check_format.sh [REPOSITORY]   (default: the folder above this script's)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
if ! command -v clang-format >/dev/null 2>&1; then
    echo "check_format: clang-format is not installed (scripts/setup installs it)" >&2
    exit 1
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check_format: not a git work tree; nothing checked" >&2
    exit 0
fi
files="$(mktemp)"
trap 'rm -f "$files"' EXIT
git ls-files -z -- '*.c' '*.cpp' '*.h' '*.hpp' '*.cxx' >"$files"
differing="$(xargs -0 -P "$(nproc)" -n 40 clang-format --dry-run 2>&1 <"$files" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)"
if [ -n "$differing" ]; then
    echo "check_format: these files differ from clang-format's layout:"
    echo "$differing"
    exit 1
fi
echo "check_format: $(tr -cd '\0' <"$files" | wc -c) files follow .clang-format"

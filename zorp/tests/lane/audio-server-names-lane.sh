#!/bin/sh
# The console's channel-name rule for Debian 12's WirePlumber, read by the real PipeWire and
# WirePlumber in a guest (scripts/audio-server-lane). Usage: SOURCE-FOLDER BUILD-FOLDER
set -eu
dir=$(mktemp -d "${TMPDIR:-/tmp}/audio-server-names.XXXXXX")
trap 'rm -rf "$dir"' EXIT
out=$("$2/lib/audio_server_names_lane_rule" "$dir")
rule=$(echo "$out" | sed -n 1p)
serial=$(echo "$out" | sed -n 2p)
echo "---- the rule"
cat "$rule"
set +e
"$1/scripts/audio-server-lane" "$rule" "$serial" "$dir/expected.json"

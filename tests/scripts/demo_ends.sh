#!/usr/bin/env bash
# demo_ends.sh TOP — scripts/demo ends with status 1, and says why, when handglow cannot play
# its scene to the end: here on an X display where no server listens; and with status 141,
# saying nothing of a failed handglow, when the reader of its output leaves.
set -uo pipefail
cd "$1"
out=$(env HANDGLOW_IN_ENV=1 DISPLAY=:65001 timeout 300 scripts/demo 2>&1) && status=0 || status=$?
wanted="demo: handglow ended after [0-9]+ s, before the scene did \(status 255; its messages above\)"
if [ "$status" -ne 1 ] || ! grep -Eqx "$wanted" <<<"$out" ||
   ! grep -qx "demo: DISPLAY is :65001; with DISPLAY unset the demo makes a virtual display of its own" <<<"$out"; then
  echo "FAILED: scripts/demo on a display without a server: status $status, output:"
  sed 's/^/    /' <<<"$out"
  exit 1
fi
echo "ok: scripts/demo on a display without a server ends with status 1"

# A reader of the demo's output that leaves ends the demo as SIGPIPE ends handglow (141), with
# no word of a handglow that failed.
err_file=$(mktemp)
env -u DISPLAY HANDGLOW_IN_ENV=1 timeout 300 scripts/demo 2>"$err_file" | grep -q -m1 '^handglow 18 26'
status=${PIPESTATUS[0]}
err=$(cat "$err_file")
rm -f "$err_file"
if [ "$status" -ne 141 ] || grep -q "handglow ended" <<<"$err"; then
  echo "FAILED: scripts/demo whose reader left: status $status, standard error:"
  sed 's/^/    /' <<<"$err"
  exit 1
fi
echo "ok: scripts/demo whose reader left ends with status 141"

#!/usr/bin/env bash
# readme_commands.sh TOP — runs the command lines of TOP/README.md's ```sh blocks, from TOP, as
# a reader would type them, and fails on any that does not run.
# The project's scripts that build, test or measure for minutes (scripts/test, demo, fuzz,
# soak, bench, make-demo-model, and anything under scripts/dev --arch) have their arguments
# checked (HANDGLOW_CHECK_ARGS=1); every other line runs for real on a private X server and
# passes when it ends with status 0 or still runs after a few seconds (handglow runs until
# stopped), without Qt's complaint of a missing XDG_RUNTIME_DIR, which the tools must provide. Samples a command captures into ./thermal_image are removed again, where the
# directory was not there before.
set -euo pipefail
top=$1
cd "$top"
source scripts/lib/xvfb.sh
start_xvfb 1024x768x24

mapfile -t lines < <(awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside && NF' README.md)
if [ "${#lines[@]}" -lt 10 ]; then
  echo "README.md: only ${#lines[@]} command lines in \`\`\`sh blocks" >&2
  exit 1
fi

had_samples=
[ -e thermal_image ] && had_samples=1
log=$(mktemp)
trap 'rm -f "$log"; [ -n "$had_samples" ] || rm -rf thermal_image; kill "$xvfb_pid" 2>/dev/null || true' EXIT
failures=0
for line in "${lines[@]}"; do
  case "$line" in
    scripts/test* | scripts/demo* | scripts/fuzz* | scripts/soak* | scripts/bench* | \
    scripts/make-demo-model* | "scripts/dev --arch"*)
      how="arguments checked"
      HANDGLOW_CHECK_ARGS=1 bash -c "$line" >"$log" 2>&1 && status=0 || status=$? ;;
    *)
      how="run"
      timeout --kill-after=5 6 env -u XDG_RUNTIME_DIR bash -c "$line" </dev/null >"$log" 2>&1 &&
        status=0 || status=$?
      [ "$status" -ne 124 ] || { how="started, still running after 6 s"; status=0; }
      if grep -q 'XDG_RUNTIME_DIR not set' "$log"; then how="Qt found no XDG_RUNTIME_DIR"; status=1; fi ;;
  esac
  if [ "$status" -eq 0 ]; then
    echo "ok ($how): $line"
  else
    echo "FAILED with status $status: $line"
    sed 's/^/    /' "$log" | tail -n 20
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# readme_commands.sh TOP — runs the command lines of the ```sh blocks of TOP/README.md and of the
# reference it links (TOP/docs/*.md), from TOP, as a reader would type them, and fails on any
# that does not run.
# The project's scripts that build, test or measure for minutes (scripts/test, demo, fuzz,
# soak, bench, make-demo-model, and anything under scripts/dev --arch) have their arguments
# checked (HANDGLOW_CHECK_ARGS=1); every other line runs for real on a private X server,
# without Qt's complaint of a missing XDG_RUNTIME_DIR, which the tools must provide. A line
# ends with status 0 within its time, or, when it runs handglow (which runs until stopped), is
# judged by what it printed: the sensor started, the model loaded (recognition mode), each key
# of --keys, or each pose of --pose-keys, a capture to its end; then it must still run a moment later, and is stopped.
# They run in a scratch directory that links every entry of TOP: what they make at the top
# (samples in ./thermal_image, sessions moved aside, models) lands there and goes with it, so
# that a reader's own sessions and models of those names at TOP are never touched.
set -euo pipefail
top=$(cd "$1" && pwd)
cd "$top"
source scripts/lib/xvfb.sh
start_xvfb 1024x768x24

sh_lines() { awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside && NF' "$@"; }
mapfile -t lines < <(sh_lines README.md docs/*.md)
readme_lines=$(sh_lines README.md | wc -l)
if [ "$readme_lines" -lt 10 ]; then
  echo "README.md: only $readme_lines command lines in \`\`\`sh blocks" >&2
  exit 1
fi

# What the commands make at the top: samples, the sessions moved aside, the model of them.
made=(thermal_image session-1 session-2 my-hand.tflite my-hand.png)
scratch=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf -- "$scratch" "$log"; kill "$xvfb_pid" 2>/dev/null || true' EXIT
for entry in "$top"/* "$top"/.[!.]*; do
  [ -e "$entry" ] || [ -L "$entry" ] || continue
  [[ " ${made[*]} " == *" ${entry##*/} "* ]] || ln -s -- "$entry" "$scratch/"
done
# What TOP holds of those names before the commands run, to show afterwards that they left it.
top_made() {
  local name
  for name in "${made[@]}"; do
    if [ -e "$top/$name" ] || [ -L "$top/$name" ]; then
      find "$top/$name" -printf '%p %y %s %T@\n'
    else
      echo "$top/$name absent"
    fi
  done
}
before=$(top_made)
cd "$scratch"
# What a line that runs handglow must have printed, one text a line with the times it must show
# ("TIMES TEXT"); nothing for a line that must end by itself.
expected_of() {
  case "$1" in
    *"-- handglow "*) ;;
    *) return 0 ;;
  esac
  echo "1 set slave address to 0x69 success!"
  case "$1" in *.tflite*) echo "1 in index:" ;; esac
  local keys
  keys=$(sed -n 's/.*--keys=\([^ ]*\).*/\1/p' <<<"$1")
  [ -z "$keys" ] || echo "$(tr ',' '\n' <<<"$keys" | wc -l) write image ok!!"
  # --pose-keys: a capture for each pose of the hand script (a step a line).
  local hands
  hands=$(sed -n 's/.*--hands=\([^ ]*\).*/\1/p' <<<"$1")
  case "$1" in
    *--pose-keys*) echo "$(grep -cv '^[[:space:]]*\(#\|$\)' "$hands") write image ok!!" ;;
  esac
}

# run_line LINE: 0 when it passes, as said above. The line runs in a session of its own, so that
# all it started is stopped with it.
run_line() {
  local expected limit=$((240 * ${HANDGLOW_TEST_TIME_SCALE:-1})) started=$SECONDS met= pid status
  expected=$(expected_of "$1")
  setsid env -u XDG_RUNTIME_DIR bash -c "$1" </dev/null >"$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if [ -n "$expected" ] && [ -z "$met" ] && printed_all "$expected"; then
      met=$SECONDS
    fi
    if [ -n "$met" ] && [ $((SECONDS - met)) -ge 2 ]; then
      how="printed what it must, still running 2 s later; stopped"
      kill -TERM -- "-$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 0
    fi
    if [ $((SECONDS - started)) -ge "$limit" ]; then
      how="still running after $limit s without printing what it must"
      kill -KILL -- "-$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 124
    fi
    sleep 0.2
  done
  wait "$pid" && status=0 || status=$?
  [ "$status" -eq 0 ] || return "$status"
  [ -z "$expected" ] || printed_all "$expected" || { how="ended without printing what it must"; return 1; }
}

# printed_all EXPECTED: the log holds each text at least the times given.
printed_all() {
  local times text
  while read -r times text; do
    [ "$(grep -cF -- "$text" "$log")" -ge "$times" ] || return 1
  done <<<"$1"
}

failures=0
for line in "${lines[@]}"; do
  case "$line" in
    scripts/test* | scripts/demo* | scripts/fuzz* | scripts/soak* | scripts/bench* | \
    scripts/make-demo-model* | "scripts/dev --arch"*)
      how="arguments checked"
      HANDGLOW_CHECK_ARGS=1 bash -c "$line" >"$log" 2>&1 && status=0 || status=$? ;;
    *)
      how="run to its end"
      run_line "$line" && status=0 || status=$?
      if grep -q 'XDG_RUNTIME_DIR not set' "$log"; then how="Qt found no XDG_RUNTIME_DIR"; status=1; fi ;;
  esac
  if [ "$status" -eq 0 ]; then
    echo "ok ($how): $line"
  else
    echo "FAILED with status $status ($how): $line"
    sed 's/^/    /' "$log" | tail -n 20
    failures=$((failures + 1))
  fi
done
if [ "$(top_made)" != "$before" ]; then
  echo "FAILED: the commands changed what $top holds of ${made[*]}:" >&2
  diff <(echo "$before") <(top_made) | head -n 20 >&2 || true
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# arguments.sh TOP — every script of TOP/scripts answers --help with its description, and
# refuses arguments it cannot use with one line naming the fault and status 2, before doing
# anything.
set -uo pipefail
cd "$1"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

failures=0
# WANTED_STATUS WANTED_START_OF_OUTPUT COMMAND...: output is stderr on refusals, stdout on help.
check() {
  local wanted=$1 start=$2 status out err
  shift 2
  out=$(env "$@" 2>"$errors") && status=0 || status=$?
  err=$(cat "$errors")
  local shown=$out
  [ "$wanted" -eq 0 ] || shown=$err
  if [ "$status" -ne "$wanted" ] || { [ -n "$start" ] && [ "${shown#"$start"}" = "$shown" ]; } ||
     { [ "$wanted" -ne 0 ] && [ "$(printf '%s\n' "$err" | wc -l)" -ne 1 ]; }; then
    echo "FAILED: $*: status $status, output:"
    printf '%s\n%s\n' "$out" "$err" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $*"
  fi
}

for script in dev test demo fuzz soak bench make-demo-model gesture-bench session-bench; do
  check 0 "scripts/$script " "scripts/$script" --help
done
check 2 "scripts/fuzz: SECONDS must be a whole number from 1, not 'abc'" scripts/fuzz abc
check 2 "scripts/fuzz: SECONDS must be a whole number from 1, not '0'" scripts/fuzz 0
check 2 "scripts/fuzz: SEED must be a whole number, not '-1'" scripts/fuzz 10 -1
check 2 "scripts/fuzz: takes at most SECONDS and SEED" scripts/fuzz 10 1 1
check 2 "scripts/soak: SECONDS must be a whole number from 1, not 'abc'" scripts/soak abc
check 2 "scripts/soak: takes at most SECONDS" scripts/soak 10 10
check 2 "scripts/bench: takes no arguments ('10')" scripts/bench 10
check 2 "scripts/bench: BENCH_SECONDS must be a whole number from 1, not 'x'" BENCH_SECONDS=x scripts/bench
check 2 "scripts/demo: unknown option --fast" scripts/demo --fast
check 2 "scripts/make-demo-model: takes no arguments ('x')" scripts/make-demo-model x
check 2 "scripts/gesture-bench: --seeds: whole numbers separated by commas, not '1,,2'" scripts/gesture-bench --seeds=1,,2
check 2 "scripts/gesture-bench: --round: a whole number from 0 to 999, not '-1'" scripts/gesture-bench --round=-1
check 2 "scripts/gesture-bench: unknown argument --fast" scripts/gesture-bench --fast
check 2 "scripts/session-bench: --pairs: no session C in scenes/real-sessions.conditions" scripts/session-bench --pairs=A1:C
check 2 "scripts/session-bench: --jobs: a count from 1 to 99, not '0'" scripts/session-bench --jobs=0
check 2 "scripts/session-bench: --sessions: cannot read 'no-such-file'" scripts/session-bench --sessions=no-such-file
check 2 "scripts/test: --arch takes armhf" scripts/test --arch arm64
check 2 "scripts/test: --arch and --sanitize are separate runs" scripts/test --sanitize --arch armhf
check 2 "scripts/dev: --arch takes armhf" scripts/dev --arch
check 2 "scripts/dev: no command to run" scripts/dev
check 2 "scripts/dev: unknown option --verbose" scripts/dev --verbose ls
# What the README's check relies on: arguments that are fine stop there with status 0.
check 0 "" HANDGLOW_CHECK_ARGS=1 scripts/fuzz 20 1
check 0 "" HANDGLOW_CHECK_ARGS=1 scripts/test --arch armhf -R Startup
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# arguments.sh TOP PROGRAM... — every script of TOP/scripts answers --help with its description,
# and refuses arguments it cannot use with one line naming the fault and status 2, before doing
# anything; so do the PROGRAMs (handglow and the tools, as built), with a first line naming the
# fault (the tools follow it with where to read more). handglow answers --help and -h with its
# usage text, and takes any other single argument for capture mode, so it has no refusal here.
set -uo pipefail
cd "$1"
shift
programs=("$@")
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

# Every script: its help, and an unknown option refused before anything else (with the check
# of arguments only, so that a script that took the option would end at once, not run).
scripts=()
for script in scripts/*; do
  [ -f "$script" ] && [ -x "$script" ] && scripts+=("${script#scripts/}")
done
[ "${#scripts[@]}" -ge 11 ] || { echo "FAILED: only ${#scripts[@]} scripts found"; failures=$((failures + 1)); }
for script in "${scripts[@]}"; do
  check 0 "scripts/$script " "scripts/$script" --help
  # and from another directory, by a path relative to it
  check 0 "scripts/$script " bash -c 'cd docs && "../scripts/$0" --help' "$script"
  # scripts/test passes what it does not take to ctest, whose refusal is checked below.
  [ "$script" = test ] || check 2 "scripts/$script: " HANDGLOW_CHECK_ARGS=1 "scripts/$script" --bogus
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
unknown_pose=$(mktemp)
printf 'A1 wave 3 room=19\nA3 open 3 room=19\n' >"$unknown_pose"
check 2 "scripts/session-bench: $unknown_pose: 'wave' is none of open, fist, two, point, left," \
  scripts/session-bench --sessions="$unknown_pose"
printf 'A1 open 3 room=19\nB open 3 room=26\n' >"$unknown_pose"
check 2 "scripts/session-bench: --pairs is A1:A3,A3:A1 by default, but there is no session A3 in $unknown_pose:" \
  scripts/session-bench --sessions="$unknown_pose"
rm -f "$unknown_pose"
check 2 "scripts/session-bench: --sessions: cannot read 'docs'" scripts/session-bench --sessions=docs
check 2 "scripts/session-bench: --pairs: A1:A1 scores the session it trains on" scripts/session-bench --pairs=A1:A1
check 2 "scripts/session-bench: --recordings-only trains nothing: --seeds has nothing to do" \
  scripts/session-bench --recordings-only --seeds=2
check 2 "scripts/session-bench: --recordings-only trains nothing: --old-defaults has nothing to do" \
  scripts/session-bench --old-defaults --recordings-only
# What a bench's table names (its seed, its windows) is the bench's to set.
check 2 "scripts/session-bench: --train-option: the seed is the bench's own option, --seeds=N,..." \
  scripts/session-bench --train-option=--seed=5
check 2 "scripts/session-bench: --train-option: the bench chooses the windows" \
  scripts/session-bench --train-option=--window=18,26
check 2 "scripts/gesture-bench: --train-option: the seed is the bench's own option" \
  scripts/gesture-bench --train-option=--seed=5
check 2 "scripts/gesture-bench: --set: poses, shapes or both, not 'foo'" scripts/gesture-bench --set=foo
check 2 "scripts/test: --arch takes armhf" scripts/test --arch arm64
check 2 "scripts/test: --arch and --sanitize are separate runs" scripts/test --sanitize --arch armhf
check 2 "scripts/dev: --arch takes armhf" scripts/dev --arch
check 2 "scripts/dev: no command to run" scripts/dev
check 2 "scripts/dev: unknown option --verbose" scripts/dev --verbose ls
check 2 "scripts/count-instructions: takes no arguments ('x')" scripts/count-instructions x
check 2 "scripts/mutate-models: no BUILD_DIR given" scripts/mutate-models
check 2 "scripts/mutate-models: --count must be a whole number from 1, not 'x'" \
  scripts/mutate-models --count x build
check 2 "scripts/mutate-models: nothere is no build directory" scripts/mutate-models nothere
check 2 "scripts/check-packages: --arch takes armhf" scripts/check-packages --arch arm64
# ctest's arguments, refused before the build (a build would take minutes: the check ends in
# seconds or not at all). In the environment already, as the tests run.
check 2 "scripts/test: ctest refuses the arguments: Unknown argument: --sanitise" \
  HANDGLOW_IN_ENV=1 timeout 60 scripts/test --sanitise

# The programs: help on standard output with status 0; an unknown option refused with status 2,
# the first line of standard error naming the program and the option.
check_refusal() {  # PATTERN PROGRAM ARG... — the first line of standard error matches PATTERN
  local pattern=$1 status err
  shift
  err=$(env -u DISPLAY "$@" 2>&1 >/dev/null </dev/null) && status=0 || status=$?
  # shellcheck disable=SC2053 # PATTERN is a pattern
  if [ "$status" -ne 2 ] || [[ ${err%%$'\n'*} != $pattern ]]; then
    echo "FAILED: $*: status $status, output:"
    printf '%s\n' "$err" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $*"
  fi
}
for program in "${programs[@]}"; do
  name=${program##*/}
  if [ "$name" = handglow ]; then
    check 0 "useage: ./handglow temp_L temp_H hand.tflite " "$program" --help
    check 0 "useage: ./handglow temp_L temp_H hand.tflite " "$program" -h
    continue
  fi
  check 0 "usage: $name " "$program" --help
  check_refusal "$name: *--bogus*" "$program" --bogus
  # An option after the first path, where the tools that take paths must not read it as one.
  [ "$name" = handglow-eval ] && check_refusal "$name: *--bogus*" "$program" models/hand.tflite --bogus
done
[ "${#programs[@]}" -ge 4 ] || { echo "FAILED: only ${#programs[@]} programs given"; failures=$((failures + 1)); }

# A value a tool cannot use (one of each kind: a bad word, a bad number, out of range, missing):
# status 2 before anything is done, the first line naming option and value. Every refusal of
# the tools' command lines is in tests/cli, by the functions that parse them.
for program in "${programs[@]}"; do
  case "${program##*/}" in
    handglow-sim)
      check_refusal 'handglow-sim: --pace: "fast" is neither read nor wall (see handglow-sim --help)' \
        "$program" --pace fast -- true ;;
    handglow-record)
      check_refusal 'handglow-record: --frames: "x" is not a count of one or more' "$program" --frames=x out ;;
    handglow-window)
      check_refusal 'handglow-window: --live: "4000" is not a time of 0.5 to 3600 seconds' "$program" --live 4000 ;;
    handglow-eval)
      check_refusal 'handglow-eval: --window: needs L,H|auto' "$program" models/hand.tflite models --window ;;
    handglow-train)
      check_refusal 'handglow-train: --epochs: 0 is outside 1 to 100000' "$program" models m.tflite --epochs=0 ;;
  esac
done

# A script whose build of its tools fails shows the build's output and says so, status 1
# (a directory that holds no build makes cmake fail at once).
empty=$(mktemp -d)
built=$(script_name=scripts/x bash -c 'source scripts/lib/build.sh; build_targets "$1" handglow' \
  _ "$empty" 2>&1) && status=0 || status=$?
rmdir "$empty"
if [ "$status" -eq 1 ] && [ "$(printf '%s\n' "$built" | wc -l)" -gt 1 ] &&
   [ "$(printf '%s\n' "$built" | tail -n 1)" = "scripts/x: building handglow in $empty failed (above)" ]; then
  echo "ok: a failed build is shown and named"
else
  echo "FAILED: build_targets on no build: status $status, output:"
  printf '%s\n' "$built" | sed 's/^/    /'
  failures=$((failures + 1))
fi

# A build stopped by a TERM (here a stand-in cmake that builds for ever) leaves no file in TMPDIR.
scratch=$(mktemp -d)
mkdir "$scratch/tmp"
setsid env TMPDIR="$scratch/tmp" script_name=scripts/x started="$scratch/started" bash -c \
  'cmake() { : >"$started"; while :; do :; done; }; source scripts/lib/build.sh; build_targets "$1" handglow' \
  _ "$scratch" 2>/dev/null &
builder=$!
until [ -e "$scratch/started" ] || ! kill -0 "$builder" 2>/dev/null; do sleep 0.05; done
kill -TERM -- -"$builder"
wait "$builder"
if [ -z "$(ls -A "$scratch/tmp")" ]; then
  echo "ok: a build stopped midway leaves no temporary file"
else
  echo "FAILED: a build stopped midway left in TMPDIR: $(ls -A "$scratch/tmp")"
  failures=$((failures + 1))
fi
rm -rf "$scratch"

# A virtual X server (here a stand-in) started for a script that then exits: the server ends,
# nothing it made is left in TMPDIR (the runtime directory made where there was none, the
# display's file), and the script's own exit trap, set before, still runs.
scratch=$(mktemp -d)
mkdir "$scratch/tmp" "$scratch/bin"
printf '#!/bin/sh\necho $$ >"%s"\necho 99 >&4\nexec sleep 300\n' "$scratch/server" >"$scratch/bin/Xvfb"
chmod +x "$scratch/bin/Xvfb"
env -u XDG_RUNTIME_DIR PATH="$scratch/bin:$PATH" TMPDIR="$scratch/tmp" own="$scratch/own" bash -c \
  'own_trap() { : >"$own"; }; trap own_trap EXIT; source scripts/lib/xvfb.sh; start_xvfb
   [ "$DISPLAY" = :99 ] && [ -d "$XDG_RUNTIME_DIR" ]'
started=$?
server=$(cat "$scratch/server" 2>/dev/null)
for _ in $(seq 50); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
if [ "$started" -eq 0 ] && [ -n "$server" ] && ! kill -0 "$server" 2>/dev/null &&
   [ -z "$(ls -A "$scratch/tmp")" ] && [ -e "$scratch/own" ]; then
  echo "ok: a virtual X server ends with its script and leaves nothing behind"
else
  echo "FAILED: start_xvfb: status $started, server ${server:-never started}" \
    "$(kill -0 "$server" 2>/dev/null && echo still runs), left in TMPDIR: $(ls -A "$scratch/tmp")," \
    "the script's own exit trap $([ -e "$scratch/own" ] && echo ran || echo did not run)"
  kill "$server" 2>/dev/null
  failures=$((failures + 1))
fi
rm -rf "$scratch"

# The script's own exit trap sees the status it exits with, under set -e too; a subshell that
# starts a server does not run its parent's trap, which is not its own (a stand-in server again).
scratch=$(mktemp -d)
mkdir "$scratch/bin"
printf '#!/bin/sh\necho 99 >&4\nexec sleep 300\n' >"$scratch/bin/Xvfb"
chmod +x "$scratch/bin/Xvfb"
PATH="$scratch/bin:$PATH" seen="$scratch/seen" bash -c \
  'set -e; trap "echo \$? \$BASHPID >>\"\$seen\"" EXIT; source scripts/lib/xvfb.sh
   (start_xvfb); start_xvfb; echo "main $BASHPID" >>"$seen"; exit 3'
status=$?
main=$(sed -n 's/^main //p' "$scratch/seen")
if [ "$status" -eq 3 ] && [ "$(grep -vc '^main ' "$scratch/seen")" -eq 1 ] &&
   grep -qx "3 $main" "$scratch/seen"; then
  echo "ok: start_xvfb keeps the exit status for the script's trap and runs it in the script alone"
else
  echo "FAILED: start_xvfb: status $status (3 wanted), the script's exit trap saw:" \
    "$(grep -v '^main ' "$scratch/seen" | tr '\n' ' ')(once, \"3 $main\" wanted)"
  failures=$((failures + 1))
fi
rm -rf "$scratch"

# What the README's check relies on: arguments that are fine stop there with status 0.
check 0 "" HANDGLOW_CHECK_ARGS=1 scripts/fuzz 20 1
check 0 "" HANDGLOW_CHECK_ARGS=1 scripts/test --arch armhf -R Startup
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# stopped_runs.sh TOP — scripts/fuzz, scripts/bench, scripts/mutate-models and
# scripts/count-instructions stopped by Ctrl-C or a TERM while a program of theirs runs (a
# fuzzer; handglow-sim over handglow; qemu-arm) end with 130 or 143, and that program with them.
# They run on a copy of scripts/ whose builds and programs are stand-ins: cmake and g++ do
# nothing much, a fuzzer, handglow-sim or qemu-arm waits to be ended, the other measurements say
# a number.
set -uo pipefail
top=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib/stop.sh"
work=$(mktemp -d)
trap 'for f in "$work"/pid*; do [ -s "$f" ] && kill "$(cat "$f")" 2>/dev/null; done; rm -rf "$work"' EXIT
copy=$work/top
bin=$work/bin
mkdir -p "$copy/models" "$bin" "$copy/build-fuzz/fuzz" "$copy/build-release/tools/sim" \
  "$copy/build-release/benchmarks"
cp -r "$top/scripts" "$copy/"
touch "$copy/models/hand.tflite"
printf '#!/bin/sh\nexit 0\n' >"$bin/cmake"
# Xvfb: a display on fd 4, then running until it is ended.
printf '#!/bin/sh\necho 99 >&4\nexec sleep 300\n' >"$bin/Xvfb"
# The program a script runs until it ends it: its process id in $STANDIN.
cat >"$bin/standin" <<'STANDIN'
#!/bin/sh
case "$*" in *bus_roundtrip*) echo 100; exit 0 ;; esac
echo $$ >"$STANDIN.tmp" && mv "$STANDIN.tmp" "$STANDIN"
exec sleep 300
STANDIN
printf '#!/bin/sh\necho 60\n' >"$bin/number"
# g++ ... -o OUT SOURCE: OUT, the mutant writer, writes one mutant into its third argument;
# marked "build", it first says its process id and takes 2 s.
cat >"$bin/g++" <<'COMPILER'
#!/bin/sh
if [ -n "${STANDIN_BUILD:-}" ]; then
  echo $$ >"$STANDIN.tmp" && mv "$STANDIN.tmp" "$STANDIN"
  sleep 2
fi
while [ "$1" != -o ]; do shift; done
printf '#!/bin/sh\nmkdir -p "$3" && touch "$3/mutant.tflite"\n' >"$2" && chmod +x "$2"
COMPILER
printf '#!/bin/sh\nfor t in model frame frame_file command_line; do mkdir -p "$1/$t"; done\n' \
  >"$copy/build-fuzz/fuzz/make_corpus"
cp "$bin/standin" "$bin/qemu-arm"
chmod +x "$bin"/* "$copy/build-fuzz/fuzz/make_corpus"
for t in model frame frame_file command_line; do cp "$bin/standin" "$copy/build-fuzz/fuzz/${t}_fuzz"; done
cp "$bin/standin" "$copy/build-release/tools/sim/handglow-sim"
cp "$bin/standin" "$copy/build-release/handglow"
for p in stages_bench display_floor; do cp "$bin/number" "$copy/build-release/benchmarks/$p"; done

failures=0
for case in "fuzz INT 130" "fuzz TERM 143" "bench INT 130" "bench TERM 143" \
  "mutate-models INT 130" "mutate-models TERM 143" \
  "count-instructions INT 130" "count-instructions TERM 143" \
  "mutate-models INT 130 build"; do
  # "build": stopped while it builds, the script ends once the build has, not going on.
  read -r script signal wanted build <<<"$case"
  program=$work/pid-$script-$signal${build:+-build}
  case $script in
    fuzz) arguments=(60) ;;  # its SECONDS
    bench | count-instructions) arguments=() ;;
    mutate-models) arguments=(--seconds 60 "$copy/build-release") ;;
  esac
  # Ctrl-C at its default, as a script started from a terminal has it.
  PATH=$bin:$PATH STANDIN=$program STANDIN_BUILD=$build HANDGLOW_IN_ENV=1 BENCH_SECONDS=60 perl -e \
    '$SIG{INT} = "DEFAULT"; exec @ARGV or die "$!\n"' "$copy/scripts/$script" "${arguments[@]}" \
    >/dev/null 2>&1 &
  pid=$!
  until [ -s "$program" ]; do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  [ -s "$program" ] || { echo "FAILED: scripts/$script ended before its program started"; exit 1; }
  stop_and_judge "scripts/$script${build:+ while it builds}" "$signal" "$wanted" "$pid" \
    "its program" "$(cat "$program")" ||
    failures=$((failures + 1))
done
exit $((failures > 0))

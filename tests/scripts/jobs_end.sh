#!/usr/bin/env bash
# jobs_end.sh TOP — a script of scripts/lib/jobs.sh's kind stopped by Ctrl-C or a TERM while it
# waits for a background job ends with 130 or 143, and the job's processes end with it. The
# job's process is started as a bench starts a trainer: by the job's own subshell, in the
# background, where bash has it ignore Ctrl-C.
set -uo pipefail
top=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib/stop.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/script" <<'SCRIPT'
source "$1/scripts/lib/jobs.sh"
end_jobs_on_exit
( sleep 300 & echo $! >"$2.tmp"; mv "$2.tmp" "$2"; wait ) &
wait $!
SCRIPT

failures=0
for case in "INT 130" "TERM 143"; do
  read -r signal wanted <<<"$case"
  rm -f "$work/job"
  # Ctrl-C at its default, as a script started from a terminal has it.
  perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV or die "$!\n"' bash "$work/script" "$top" "$work/job" &
  script=$!
  until [ -s "$work/job" ]; do kill -0 "$script" 2>/dev/null || break; sleep 0.05; done
  job=$(cat "$work/job" 2>/dev/null) || { echo "FAILED: the script ended before its job started"; exit 1; }
  stop_and_judge "the script" "$signal" "$wanted" "$script" "its job's process" "$job" ||
    failures=$((failures + 1))
done
exit $((failures > 0))

#!/usr/bin/env bash
# bench_refusals.sh TOP — the benches refuse a --train-option that handglow-train refuses, in its
# words and with status 2, once the trainer is built and before anything is recorded or captured.
set -uo pipefail
cd "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # WANTED_LINE COMMAND...
  local wanted=$1 err status
  shift
  err=$(env HANDGLOW_IN_ENV=1 "$@" --work="$work/bench" 2>&1 >/dev/null) && status=0 || status=$?
  if [ "$status" -ne 2 ] || [ "$(tail -n 1 <<<"$err")" != "$wanted" ] || [ -e "$work/bench" ]; then
    echo "FAILED: $*: status $status, output:"
    sed 's/^/    /' <<<"$err"
    failures=$((failures + 1))
  else
    echo "ok: $*"
  fi
}
check "scripts/session-bench: --train-option: unknown option: --bogus (see scripts/session-bench --help)" \
  scripts/session-bench --train-option=--bogus
check "scripts/gesture-bench: --train-option: --epochs: not a number: 'x' (see scripts/gesture-bench --help)" \
  scripts/gesture-bench --train-option=--epochs=x
exit $((failures > 0))

# Sourced by the scripts: a line at least every 10 s of a long step, so that no stretch of work
# goes without saying what is being done and how long it has taken.

# progress_start WHAT: from now until progress_stop, every 10 s "NAME: WHAT, N s so far" on
# standard output. A step that counts its own progress prints that instead.
progress_start() {
  local what=$1 name=${0##*/} start parent=$$
  progress_stop
  start=$(date +%s)
  (
    trap - EXIT
    while sleep 10 && kill -0 "$parent" 2>/dev/null; do
      echo "$name: $what, $(($(date +%s) - start)) s so far"
    done
  ) &
  progress_pid=$!
}

progress_stop() {
  if [ -n "${progress_pid:-}" ]; then
    kill "$progress_pid" 2>/dev/null || true
    wait "$progress_pid" 2>/dev/null || true
  fi
  progress_pid=
}

# with_progress WHAT COMMAND...: COMMAND with those lines while it runs; its status.
with_progress() {
  local what=$1 status=0
  shift
  progress_start "$what"
  "$@" || status=$?
  progress_stop
  return "$status"
}

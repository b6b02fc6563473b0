# Sourced by the scripts: starts a virtual X server on a display it picks itself and exports
# DISPLAY; the server stops when the script exits, and a runtime directory made for it goes.
# The script's own exit trap, set before, still runs after it.
start_xvfb() {
  local geometry=${1:-1024x768x24} display_file
  display_file=$(mktemp)
  # -noreset: the server would reset whenever its last client (an xdotool call, say) leaves,
  # and turn away a program that connects meanwhile.
  Xvfb -displayfd 4 -screen 0 "$geometry" -nolisten tcp -noreset 4>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  xvfb_runtime_dir=
  # The script's trap runs after the server's end, with the status the script exits with in $?
  # ("&& :": under set -e a status set by a command alone would end the trap there). A
  # subshell shows its parent's trap, which does not run in it: chained there, it would (and
  # remove, say, the work directory of the script that goes on).
  set --
  [ "$BASH_SUBSHELL" -gt 0 ] || eval "set -- $(trap -p EXIT)"  # trap -- 'COMMAND' EXIT, or nothing
  trap "xvfb_status=\$?; end_xvfb${3:+; (exit \$xvfb_status) && :; $3}" EXIT
  for _ in $(seq 200); do [ -s "$display_file" ] && break; sleep 0.05; done
  if [ ! -s "$display_file" ]; then
    rm -f "$display_file"
    echo "$0: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(cat "$display_file")"
  rm -f "$display_file"
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    xvfb_runtime_dir=$(mktemp -d)
    export XDG_RUNTIME_DIR=$xvfb_runtime_dir
  fi
}

end_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$xvfb_runtime_dir" ] || rm -rf "$xvfb_runtime_dir"
}

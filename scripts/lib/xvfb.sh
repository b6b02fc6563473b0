# Sourced by the scripts: starts a virtual X server on a display it picks itself and exports
# DISPLAY; the server stops when the script exits.
start_xvfb() {
  local geometry=${1:-1024x768x24} display_file
  display_file=$(mktemp)
  # -noreset: the server would reset whenever its last client (an xdotool call, say) leaves,
  # and turn away a program that connects meanwhile.
  Xvfb -displayfd 4 -screen 0 "$geometry" -nolisten tcp -noreset 4>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 200); do [ -s "$display_file" ] && break; sleep 0.05; done
  if [ ! -s "$display_file" ]; then
    echo "$0: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(cat "$display_file")"
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
  rm -f "$display_file"
}

# Sourced by the scripts that make sample roots the way a user does: handglow runs in capture
# mode under handglow-sim while a simulated hand holds one pose after another, and the pose's
# key is typed into handglow's window (handglow-sim --keys) once the hand has held it a while.
# Needs start_xvfb (scripts/lib/xvfb.sh) and $top, the source tree with its build/.

# How often text stands in a file, 0 while there is no file.
count_in() {
  local n
  n=$(grep -c -F -- "$1" "$2" 2>/dev/null) || true
  echo "${n:-0}"
}

# The scene's frame that the latest read served (the bus log is written with --bus-log-times),
# -1 before the first.
served_frame() {
  local frame
  frame=$(tail -n 4 "$1" 2>/dev/null | grep -o 'frame [0-9]*' | tail -n 1) || true
  echo "${frame#frame }" | sed 's/^$/-1/'
}

# capture_session DIR HOLD LOW HIGH POSE... [-- SIM_OPTION...]: the hand holds each POSE (in
# class order: the six places, or the four shapes) for HOLD frames (moving 3 frames between
# them) at the sensor's own pace; the k-th pose's samples land in DIR/thermal_image/k.
# handglow runs with the window LOW to HIGH, and handglow-sim types each pose's key where the
# script puts it (--pose-keys: once the hand has settled into it for 20 frames). HOLD must
# leave time for the 1001 samples after that.
capture_session() {
  local dir=$1 hold=$2 low=$3 high=$4 move=3 poses=() k program
  shift 4
  while [ $# -gt 0 ] && [ "$1" != -- ]; do poses+=("$1"); shift; done
  [ "${1:-}" = -- ] && shift
  mkdir -p "$dir"
  for k in "${poses[@]}"; do echo "$k $hold $move"; done >"$dir/poses.hands"
  (cd "$dir" && exec "$top/build/tools/sim/handglow-sim" --pace=wall --hands=poses.hands \
     --pose-keys --bus-log=bus.log --bus-log-times "$@" \
     -- "$top/build/handglow" "$low" "$high" >out.txt 2>err.txt) &
  program=$!
  for k in "${!poses[@]}"; do
    until [ "$(count_in 'write image ok!!' "$dir/out.txt")" -gt "$k" ] &&
          [ -e "$dir/thermal_image/$k/0.jpg" ]; do
      kill -0 "$program" 2>/dev/null || { echo "$dir: handglow ended early:" >&2; cat "$dir/err.txt" >&2; return 1; }
      sleep 0.05
    done
    if [ "$(served_frame "$dir/bus.log")" -ge $(((k + 1) * (hold + move) + move)) ]; then
      echo "$dir: the capture of ${poses[k]} outlasted its hold of $hold frames" >&2
      kill -TERM "$program"; wait "$program" || true
      return 1
    fi
  done
  kill -TERM "$program"
  wait "$program" || true
  if grep -q 'cannot' "$dir/err.txt"; then cat "$dir/err.txt" >&2; return 1; fi
}

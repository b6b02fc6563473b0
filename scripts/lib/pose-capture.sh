# Sourced by the scripts: capture_poses DIR SEED SIM HANDGLOW — runs HANDGLOW in capture mode
# under the emulator SIM while a simulated hand (SEED) holds each of the six poses, and SIM
# types each pose's key where the script puts it (--pose-keys: 20 frames into the hold):
# samples of every pose in DIR/thermal_image/0..5. Needs an X server on DISPLAY
# (scripts/lib/xvfb.sh).
pose_hold=1400   # frames each pose is held: room for the key and the 1001 samples
pose_move=3

# How often text stands in a file, 0 while there is no file.
count_in() {
  local n
  n=$(grep -c -F -- "$1" "$2" 2>/dev/null) || true
  echo "${n:-0}"
}

# A line every 10 s of a capture: the pose under way and the frame reads so far.
capture_progress() {  # DIR POSE
  local now
  now=$(date +%s)
  [ $((now - capture_said)) -ge 10 ] || return 0
  capture_said=$now
  echo "$1: pose $(($2 + 1)) of 6, frame read $(count_in 'read 128 = 128' "$1/bus.log") of" \
       "about $((6 * (pose_hold + pose_move)))"
}

capture_poses() {
  local dir=$1 seed=$2 sim=$3 program=$4 pose pid start
  capture_said=$(date +%s)
  mkdir -p "$dir"
  for pose in 0 1 2 3 4 5; do echo "$pose $pose_hold $pose_move"; done >"$dir/poses.hands"
  (cd "$dir" && exec "$sim" --hands=poses.hands --seed="$seed" --pose-keys --bus-log=bus.log \
     -- "$program" 18 26 >out.txt 2>err.txt) &
  pid=$!
  until [ "$(count_in 'write image ok!!' "$dir/out.txt")" -ge 6 ] && [ -e "$dir/thermal_image/5/0.jpg" ]; do
    capture_alive "$pid" "$dir" || return 1
    pose=$(count_in 'write image ok!!' "$dir/out.txt")
    capture_progress "$dir" "$((pose < 5 ? pose : 5))"
    sleep 0.05
  done
  # The frame read after the last sample: the program has finished writing it.
  start=$(count_in 'read 128 = 128' "$dir/bus.log")
  until [ "$(count_in 'read 128 = 128' "$dir/bus.log")" -gt "$start" ]; do
    capture_alive "$pid" "$dir" || return 1
    sleep 0.05
  done
  kill -TERM "$pid"
  wait "$pid" || true
  if grep -q 'cannot' "$dir/err.txt"; then cat "$dir/err.txt" >&2; return 1; fi
}

capture_alive() {  # PID DIR
  kill -0 "$1" 2>/dev/null && return
  echo "$0: handglow ended during the capture in $2:" >&2
  cat "$2/err.txt" >&2
  return 1
}

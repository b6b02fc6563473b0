# Sourced by the tests of scripts stopped by a signal.

# stop_and_judge SCRIPT SIGNAL WANTED SCRIPT_PID PROCESS PROCESS_PID: sends SIGNAL to the
# script and says "ok: ..." when it ended with the status WANTED and PROCESS (what the script
# started) ended with it, else "FAILED: ..." and returns 1; what is left running is ended.
stop_and_judge() {
  local script=$1 signal=$2 wanted=$3 pid=$4 process=$5 process_pid=$6 status
  kill -"$signal" "$pid"
  # A script may finish the second it sleeps; a process sent TERM may take a moment to go.
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    kill "$process_pid" 2>/dev/null
    echo "FAILED: SIG$signal: $script went on"
    return 1
  fi
  wait "$pid" && status=0 || status=$?
  for _ in $(seq 100); do kill -0 "$process_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$process_pid" 2>/dev/null; then
    kill "$process_pid"
    echo "FAILED: SIG$signal: $process $process_pid was left running ($script's status $status)"
    return 1
  fi
  if [ "$status" -ne "$wanted" ]; then
    echo "FAILED: SIG$signal: $script's status $status, not $wanted"
    return 1
  fi
  echo "ok: SIG$signal ends $script with $status and $process with it"
}

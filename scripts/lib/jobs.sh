# Sourced by the scripts that run work in the background. A script that ends early (a signal,
# a failure) ends its jobs' processes too, which would otherwise capture, record or train on
# into its work directory; each job is a tree under its subshell. Bash starts background jobs
# with Ctrl-C ignored, so a script waiting for them would not stop at all: end_jobs_on_exit
# makes a Ctrl-C or a TERM end the script (130, 143) and its jobs with it. A script that
# waits for a job should do so with `wait`, which such a signal cuts short, not by running it
# in the foreground, which the signal's trap waits out.

tree_of() {  # PID: it and its descendants, each before its children
  local child
  echo "$1"
  for child in $(pgrep -P "$1"); do tree_of "$child"; done
}

end_tree() {  # PID: the job's subshell first, so that it reports nothing of what follows
  local pid
  for pid in $(tree_of "$1"); do kill "$pid" 2>/dev/null || true; done
}

end_jobs() {
  local pid
  for pid in $(jobs -p); do end_tree "$pid"; done
}

end_jobs_on_exit() {
  trap end_jobs EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

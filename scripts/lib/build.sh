# Sourced by the scripts that build what they run. build_targets DIR TARGET...: builds the
# targets in DIR without its progress; when the build fails, its own output goes to stderr and
# the script stops with status 1, rather than ending without a word.
build_targets() {
  local dir=$1 log
  shift
  log=$(mktemp) || exit 1
  if ! cmake --build "$dir" --target "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "$script_name: building $* in $dir failed (above)" >&2
    exit 1
  fi
  rm -f "$log"
}

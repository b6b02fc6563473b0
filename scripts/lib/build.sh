# Sourced by the scripts that build what they run. build_targets DIR TARGET...: builds the
# targets in DIR without its progress; when the build fails, its own output goes to stderr and
# the script stops with status 1, rather than ending without a word. The output is kept in the
# shell, not in a file, so that a build stopped by Ctrl-C leaves nothing behind.
build_targets() {
  local dir=$1 out
  shift
  if ! out=$(cmake --build "$dir" --target "$@" 2>&1); then
    printf '%s\n' "$out" >&2
    echo "$script_name: building $* in $dir failed (above)" >&2
    exit 1
  fi
}

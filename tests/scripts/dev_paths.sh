#!/usr/bin/env bash
# dev_paths.sh — scripts/dev keeps what the user's paths mean: the command runs in the current
# directory, what it writes to /tmp, to the current directory and to the directories its
# arguments name stays on the host, build/'s programs are on its PATH, XDG_RUNTIME_DIR is a
# private directory, a current directory that is the environment's own is refused before
# anything runs, and the host's /dev is read-only inside. Run by scripts/test on the host, where scripts/dev starts the environment.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dev=$top/scripts/dev
# Outside the work tree and /tmp: a directory that the environment does not have. /var/tmp is
# there on every machine, also on one that has never made the environment, and is the host's
# inside it (its other /var directories are the environment's own).
outside=$(mktemp -d /var/tmp/handglow-dev-paths.XXXXXX)
scratch=$(mktemp -d)
trap 'rm -rf "$outside" "$scratch"' EXIT
mkdir -p "$outside/cwd" "$outside/arg" "$outside/opt"

failures=0
expect() {  # WHAT ACTUAL WANTED
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1: got '$2', wanted '$3'" >&2
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}

expect "the current directory is kept" "$(cd "$outside/cwd" && "$dev" sh -c 'pwd; echo x >written')" \
  "$outside/cwd"
expect "a file written there stays" "$(cat "$outside/cwd/written" 2>&1)" x
"$dev" sh -c 'echo y >"$1"' sh "$scratch/out.txt"
expect "a file written to /tmp stays" "$(cat "$scratch/out.txt" 2>&1)" y
"$dev" touch "$outside/arg/new"
expect "a file an argument names stays" "$(ls "$outside/arg")" new
"$dev" mkdir -p "$outside/arg/made/inside"
expect "a directory made where none of it was yet stays" "$(ls "$outside/arg/made")" inside
"$dev" env --chdir="$outside/opt" touch made
expect "a directory of an --opt=PATH argument is there" "$(ls "$outside/opt")" made
# Their directories, whether built yet or not (a fresh clone has no build/ before its first build).
expect "build/'s programs are on PATH" \
  "$("$dev" sh -c 'case ":$PATH:" in *":$1/build:$1/build/tools/sim:"*) echo yes ;; *) echo "$PATH" ;; esac' sh "$top")" \
  yes
expect "XDG_RUNTIME_DIR is private" "$("$dev" sh -c 'stat -c %a "$XDG_RUNTIME_DIR"')" 700
status=0
message=$(cd /usr && "$dev" touch "$scratch/ran" 2>&1) || status=$?
expect "a current directory of the environment's own is refused" "$status" 2
expect "  with a message" "${message%%;*}" \
  "scripts/dev: the current directory /usr is the environment's own there, not this host's"
expect "  before anything runs" "$(ls "$scratch")" out.txt
status=0
message=$(cd /dev && "$dev" true 2>&1) || status=$?
expect "a current directory in the host's /dev is refused" "$status" 2
expect "  saying whose it is" "${message%%;*}" \
  "scripts/dev: the current directory /dev is in the host's /dev, which the environment sees read-only"
# Where the environment is kept, on a host that needs it: a home not set, or set to nothing, is
# refused, not taken for /.cache (nor a shell's error).
if "$dev" test -e /etc/handglow-packages; then
  for home in "-u HOME" "HOME="; do
    status=0
    message=$(env -u HANDGLOW_CACHE -u XDG_CACHE_HOME $home "$dev" true 2>&1) || status=$?
    expect "scripts/dev with $home is refused" "$status" 2
    expect "  saying why" "$message" \
      "scripts/dev: HOME is not set, nor HANDGLOW_CACHE or XDG_CACHE_HOME: the environment has no place to be kept (see scripts/dev --help)"
  done
fi
# The host's /dev inside: devices work, but no node is made, replaced or removed there.
probe=/dev/.handglow-dev-paths-$$
expect "/dev's devices can be written inside" "$("$dev" sh -c 'echo x >/dev/null && head -c 2 /dev/zero | wc -c')" 2
expect "no file can be made in the host's /dev" \
  "$("$dev" sh -c 'touch "$1" 2>/dev/null && echo made || echo refused' sh "$probe")" refused
[ ! -e "$probe" ] || rm -f "$probe"
[ "$failures" -eq 0 ]

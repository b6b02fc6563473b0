#!/usr/bin/env bash
# scripts/lib/first-run.sh [CTEST_ARG...] — the README's test command as it runs on a machine
# that has never run the project, for CI: scripts/test with a home directory of its own, new and
# empty (no ~/.cache, HANDGLOW_CACHE and XDG_CACHE_HOME unset), so that the environment is made
# from nothing before the build and the tests. Says how long the environment took to make and
# how much disk it takes, and how long the whole run took; the home goes afterwards, whatever
# the result.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

case "${1:-}" in
  --help | -h) sed -n '2,/^[^#]/{/^#/!q;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
esac

home=$(mktemp -d "${TMPDIR:-/tmp}/handglow-first-run.XXXXXX")
trap 'rm -rf --one-file-system "$home"' EXIT
cache=$home/.cache/handglow
echo "first run: scripts/test with HOME=$home, where nothing is yet"
started=$(date +%s)
status=0
env -u HANDGLOW_CACHE -u XDG_CACHE_HOME HOME="$home" scripts/test "$@" || status=$?
ended=$(date +%s)

# The environment's root: its lock is made as the making starts, and the list of its packages
# written last.
root=$(find "$cache" -mindepth 1 -maxdepth 1 -type d -name 'forky-*' ! -name '*.partial' 2>/dev/null |
       head -n 1)
if [ -n "$root" ]; then
  made=$(( $(stat -c %Y "$root/etc/handglow-packages") - $(stat -c %Y "$root.lock") ))
  echo "first run: the environment made in $((made / 60)) min $((made % 60)) s," \
       "$(du -s --block-size=1M "$root" | awk '{ printf "%.1f GB", $1 / 1024 }') on disk"
else
  echo "first run: no environment was made in $cache (this host has every package)"
fi
echo "first run: $((ended - started)) s in all (environment, build and tests), status $status;" \
     "the build tree holds $(du -s --block-size=1M build | awk '{ printf "%.1f GB", $1 / 1024 }')"
exit "$status"

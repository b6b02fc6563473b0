# Sourced by scripts/check-packages: a fresh Debian forky minbase root to install packages in.
# debootstrap runs once and its root is kept as a tarball; every fresh_root unpacks it anew.
# Run inside the project's environment (scripts/dev), as root.

fresh_root() {  # DIR CACHE_DIR — DIR becomes a fresh root; in_root then runs commands in it
  local dir=$1 cache=$2 minbase=$2/minbase-forky.tar
  if [ ! -s "$minbase" ]; then
    echo "$0: making a minbase forky root (once, into $minbase)"
    rm -rf --one-file-system "$cache/minbase"
    if ! debootstrap --variant=minbase forky "$cache/minbase" \
         "${HANDGLOW_MIRROR:-http://deb.debian.org/debian}" >"$cache/debootstrap.log" 2>&1; then
      tail -20 "$cache/debootstrap.log"
      echo "$0: debootstrap failed" >&2
      return 1
    fi
    tar -C "$cache/minbase" -cf "$minbase.partial" . && mv "$minbase.partial" "$minbase"
    rm -rf --one-file-system "$cache/minbase"
  fi
  rm -rf --one-file-system "$dir"
  mkdir -p "$dir"
  tar -C "$dir" -xf "$minbase"
  echo 'Acquire::Check-Valid-Until "false";' >"$dir/etc/apt/apt.conf.d/99no-valid-until"
  echo 'APT::Install-Recommends "false";' >"$dir/etc/apt/apt.conf.d/99no-recommends"
  cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
  fresh_root_dir=$dir
}

# COMMAND in the fresh root, with a /proc, /dev, /sys and /tmp of its own that go when it ends.
in_root() {
  unshare --mount --propagation private bash -euc '
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
  ' in-root "$fresh_root_dir" "$@"
}

# The packages' size installed in the root, in MB.
installed_megabytes() {
  in_root dpkg-query -W -f '${Installed-Size}\n' | awk '{ s += $1 } END { printf "%d MB\n", s / 1024 }'
}

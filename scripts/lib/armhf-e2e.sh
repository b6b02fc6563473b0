#!/usr/bin/env bash
# scripts/lib/armhf-e2e.sh [CTEST_ARG...] — the board's programs end to end, for
# `scripts/test --arch armhf --e2e` (in the armhf environment of scripts/dev).
#
# handglow, handglow-sim (with umockdev's armhf preload) and the tests' helper programs are
# built for armhf and run under qemu-user, against this machine's Xvfb and xdotool; the
# end-to-end tests of the native build drive them. Then the six poses are captured by the
# armhf and the native program from the same simulated hand, and the captures and the bundled
# model's scores of them compared.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
top=$PWD
sysroot=${HANDGLOW_ARMHF_SYSROOT:-/sysroot/armhf}

# qemu-user looks each path up in the sysroot first. The sysroot's /dev holds the nodes that
# debootstrap made, a ptmx among them with no devpts beside it, so umockdev's openpty() failed
# there with ENODEV: in a mount namespace of this script's own, the machine's /dev stands in.
if [ "${HANDGLOW_ARMHF_DEV:-}" != 1 ]; then
  exec env HANDGLOW_ARMHF_DEV=1 unshare --mount --propagation private \
    bash -c 'mount --rbind /dev "$0/dev" && exec "$@"' "$sysroot" "$0" "$@"
fi

# same_frames DIR_A DIR_B: the two captures of a pose hold the same files for the same frames.
# Sample n was written 1000 - n passes after a capture's first; the key reached the two
# programs a few frames apart, so the shift between them is sought, the smallest first: the
# one under which every sample of the overlap is the same file, byte for byte.
same_frames() {
  awk -v a="$1" '
    { n = 1000 - substr($2, 3); if (FNR == NR) { first[n] = $1; distinct[$1] } else second[n] = $1 }
    END {
      for (step = 0; step <= 800; ++step) {
        shift = step % 2 ? (step + 1) / 2 : -step / 2
        overlap = 0; same = 0
        for (i = 0; i <= 1000; ++i) {
          j = i + shift
          if (!(i in first) || !(j in second)) continue
          ++overlap; same += first[i] == second[j]
        }
        if (overlap >= 500 && same == overlap) {
          printf "%s: %d samples, %d different pictures, the same files as natively (shift %d)\n",
                 a, overlap, length(distinct), shift
          exit 0
        }
      }
      printf "%s: no shift makes the samples those of the native capture\n", a
      exit 1
    }' <(cd "$1" && md5sum ./*.jpg) <(cd "$2" && md5sum ./*.jpg)
}

# same_scores FILE_A FILE_B TOLERANCE: the same samples, classes and scores within TOLERANCE.
same_scores() {
  awk -v tolerance="$3" '
    FILENAME == ARGV[1] { line[$1] = $0; ++samples; next }
    {
      if (!($1 in line)) { print $1 ": scored on one side only"; bad = 1; next }
      split(line[$1], other); ++compared
      if (other[2] != $2) { print $1 ": class " other[2] " against " $2; bad = 1 }
      for (k = 3; k <= NF; ++k) {
        d = other[k] - $k; if (d < 0) d = -d
        if (d > largest) largest = d
        if (d > tolerance) { print $1 ": score " k - 3 " " other[k] " against " $k; bad = 1 }
      }
    }
    END {
      if (compared != samples) { print "scored " samples " and " compared " samples"; bad = 1 }
      printf "%d samples: %s; largest score difference %g\n", samples,
             bad ? "DIFFERENT" : "the same classes", largest
      exit bad
    }' <(grep '\.jpg ' "$1") <(grep '\.jpg ' "$2")
}

# The armhf Qt would try the X server for DRI3 to render with EGL, and warn that Xvfb has none.
export QT_XCB_GL_INTEGRATION=none

started=$SECONDS
cmake -S . -B build-armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/armhf.cmake" \
  -DHANDGLOW_TRAINER=OFF >/dev/null
cmake --build build-armhf --target handglow handglow-sim handglow-record handglow-window fb_probe \
  score_samples
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target e2e_tests handglow handglow-sim score_samples

# Each armhf program behind a command of the same name that runs it under qemu-user.
bin=$top/build-armhf/emulated
mkdir -p "$bin"
for program in handglow tools/sim/handglow-sim tools/record/handglow-record \
               tools/window/handglow-window tests/fb_probe tests/score_samples; do
  printf '#!/bin/sh\nexec qemu-arm -L %s %s "$@"\n' "$sysroot" "$top/build-armhf/$program" \
    >"$bin/${program##*/}"
  chmod +x "$bin/${program##*/}"
done

echo "== the end-to-end tests against the armhf programs"
# Half as many at once as there are cores: an emulated program with its Qt threads keeps about
# two busy. A pass takes some 20 ms under emulation against 5 natively: the tests' time limits
# four times theirs.
HANDGLOW_BIN=$bin/handglow HANDGLOW_SIM_BIN=$bin/handglow-sim HANDGLOW_FB_PROBE_BIN=$bin/fb_probe \
  HANDGLOW_RECORD_BIN=$bin/handglow-record HANDGLOW_WINDOW_BIN=$bin/handglow-window \
  HANDGLOW_BOARD_PROGRAMS=1 HANDGLOW_TEST_TIME_SCALE=4 ctest --test-dir build --output-on-failure \
  -j $(( ($(nproc) + 1) / 2 )) -L '^e2e$' "$@"

echo "== the six poses captured on armhf and natively"
source scripts/lib/xvfb.sh
source scripts/lib/pose-capture.sh
start_xvfb
work=$top/build-armhf/e2e-capture
rm -rf "$work"
capture_poses "$work/armhf" 4049 "$bin/handglow-sim" "$bin/handglow"
capture_poses "$work/native" 4049 "$top/build/tools/sim/handglow-sim" "$top/build/handglow"
differ=0
for pose in 0 1 2 3 4 5; do
  same_frames "$work/armhf/thermal_image/$pose" "$work/native/thermal_image/$pose" || differ=1
done
[ "$differ" = 0 ]

echo "== the bundled model's scores of the armhf capture, on armhf and natively"
find "$work/armhf/thermal_image" -name '*.jpg' | sort >"$work/samples"
source scripts/lib/progress.sh
progress_start "scoring $(wc -l <"$work/samples") samples on armhf"
"$bin/score_samples" models/hand.tflite <"$work/samples" >"$work/scores-armhf"
progress_stop
build/tests/score_samples models/hand.tflite <"$work/samples" >"$work/scores-native"
same_scores "$work/scores-armhf" "$work/scores-native" 1e-5

echo "armhf end to end: passed in $((SECONDS - started)) s"

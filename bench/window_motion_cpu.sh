#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The whole program's CPU in a window on a virtual X server (the processor's path, sharp), with
# --motion exact and --motion smooth side by side on one display of a scripted refresh rate
# (Xvfb has none of its own): the same frames, the runs taken in turn, the median of each.
# Needs a build with the tests' hooks (the default tree).
# Usage: bench/window_motion_cpu.sh [build/default/starscroll] [frames] [runs] [hz...]
set -euo pipefail
intro=$(realpath "${1:-build/default/starscroll}")
frames=${2:-700}
runs=${3:-5}
shift $(($# < 3 ? $# : 3))
rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(60 144)
size=960x720
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

exec {ready}<> <(:)
Xvfb -displayfd "$ready" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
server=$!
read -r -t 20 number <&"$ready"
exec {ready}>&-
for hz in "${rates[@]}"; do
  for run in $(seq "$runs"); do
    for motion in exact smooth; do
      TIMEFORMAT="%U %S"
      { time DISPLAY=":$number" STARSCROLL_TEST_REFRESH_HZ="$hz" "$intro" --motion "$motion" \
          --look sharp --geometry "$size" --frames "$frames" >/dev/null 2>&1; } 2>>"$work/$motion"
    done
  done
  exact=$(awk '{ print $1 + $2 }' "$work/exact" | median)
  smooth=$(awk '{ print $1 + $2 }' "$work/smooth" | median)
  awk -v z="$size" -v h="$hz" -v e="$exact" -v s="$smooth" -v f="$frames" -v n="$runs" 'BEGIN {
    printf "%s at %s Hz, %d frames and the fade, median of %d: exact %.2f s CPU, smooth %.2f s CPU, smooth/exact %.2f\n",
           z, h, f, n, e, s, s / e }'
  rm -f "$work/exact" "$work/smooth"
done

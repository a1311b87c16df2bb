#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The whole default recording (768 frames and the 64 of the fade) in every format, as a user
# runs it: wall seconds, pictures per second and the size of what was written.
set -euo pipefail
intro=${1:-build/default/starscroll}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-14s %9s %12s %12s\n' format seconds pictures/s bytes
for name in 'f%05d.png' intro.gif intro.mp4 intro.webm intro.mkv intro.y4m shot.png; do
  mkdir "$work/out"
  start=$(date +%s.%N)
  "$intro" --record "$work/out/$name" --quiet >/dev/null
  end=$(date +%s.%N)
  bytes=$(find "$work/out" -type f -printf '%s\n' | awk '{ total += $1 } END { print total }')
  awk -v name="$name" -v start="$start" -v end="$end" -v bytes="$bytes" \
    'BEGIN { printf "%-14s %9.2f %12.0f %12d\n", name, end - start, 832 / (end - start), bytes }'
  rm -rf "$work/out"
done

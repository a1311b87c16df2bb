#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The whole program's CPU in a window on a virtual X server (the processor's path, as Xvfb has
# no GPU), with --look sharp and --look crt side by side: the same frames, the runs taken in
# turn, the median of each. Each size has a screen of its own that the window fits on.
# Usage: bench/window_look_cpu.sh [build/default/starscroll] [frames] [runs] [WxH...]
set -euo pipefail
intro=$(realpath "${1:-build/default/starscroll}")
frames=${2:-700}
runs=${3:-5}
shift $(($# < 3 ? $# : 3))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(960x720 1920x1080 1600x1200)
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for size in "${sizes[@]}"; do
  exec {ready}<> <(:)
  Xvfb -displayfd "$ready" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  server=$!
  read -r -t 20 number <&"$ready"
  exec {ready}>&-
  for run in $(seq "$runs"); do
    for look in sharp crt; do
      TIMEFORMAT="%U %S"
      { time DISPLAY=":$number" "$intro" --look "$look" --geometry "$size" --frames "$frames" \
          >/dev/null 2>&1; } 2>>"$work/$look"
    done
  done
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=
  sharp=$(awk '{ print $1 + $2 }' "$work/sharp" | median)
  crt=$(awk '{ print $1 + $2 }' "$work/crt" | median)
  awk -v z="$size" -v s="$sharp" -v c="$crt" -v f="$frames" -v n="$runs" 'BEGIN {
    printf "%s, %d frames and the fade, median of %d: sharp %.2f s CPU, crt %.2f s CPU, crt/sharp %.2f\n",
           z, f, n, s, c, c / s }'
  rm -f "$work/sharp" "$work/crt"
done

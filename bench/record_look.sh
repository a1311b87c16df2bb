#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The whole default recording (832 pictures) with the sharp look and with the CRT look, side by
# side in one run, each pair taken in turn `runs` times: the processor time (user + system), the
# wall time and the size of what was written; medians, and crt's share against sharp's.
set -euo pipefail
intro=${1:-build/default/starscroll}
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-12s %-6s %9s %9s %12s\n' format look cpu_s wall_s bytes
for name in intro.mp4 intro.webm 'f%05d.png' shot.png; do
  for look in sharp crt; do : > "$work/$look.cpu"; : > "$work/$look.wall"; done
  for ((run = 0; run < runs; ++run)); do
    for look in sharp crt; do
      mkdir "$work/out"
      /usr/bin/time -f '%U %S %e' -o "$work/time" "$intro" --record "$work/out/$name" --quiet \
        --look "$look" >/dev/null
      read -r user system wall < "$work/time"
      awk -v u="$user" -v s="$system" 'BEGIN { print u + s }' >> "$work/$look.cpu"
      echo "$wall" >> "$work/$look.wall"
      find "$work/out" -type f -printf '%s\n' | awk '{ t += $1 } END { print t }' > "$work/$look.bytes"
      rm -rf "$work/out"
    done
  done
  for look in sharp crt; do
    printf '%-12s %-6s %9.2f %9.2f %12d\n' "$name" "$look" "$(median < "$work/$look.cpu")" \
      "$(median < "$work/$look.wall")" "$(cat "$work/$look.bytes")"
  done
  awk -v s="$(median < "$work/sharp.cpu")" -v c="$(median < "$work/crt.cpu")" \
    'BEGIN { if (s > 0) printf "%-12s crt/sharp cpu %.2f\n", "", c / s
             else printf "%-12s crt/sharp cpu n/a (sharp under 0.01 s)\n", "" }'
done

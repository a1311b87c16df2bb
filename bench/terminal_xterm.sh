#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The whole program in an xterm as a VT340 (so it draws sixels) and in the same xterm's
# quadrants, side by side with chafa turning the same pictures into sixels: CPU share of a core
# and bytes a second. Each terminal under an X server of its own.
# Usage: bench/terminal_xterm.sh [build/default/starscroll] [columns] [rows] [frames]
set -euo pipefail
intro=$(realpath "${1:-build/default/starscroll}")
columns=${2:-160}
rows=${3:-50}
frames=${4:-700}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run in xterm: the program's wall and CPU seconds, and every byte it wrote (kept by script).
run_in_xterm() {
  local name=$1 label=$2 terminal_id=$3 mode=$4
  xvfb-run -a -s "-screen 0 1400x1000x24" xterm -ti "$terminal_id" -geometry "${columns}x${rows}+0+0" \
    -e sh -c "script -q -f -c '/usr/bin/time -f \"%e %U %S\" -o $work/$name.times \
      $intro --terminal $mode --frames $frames' $work/$name.bytes >/dev/null"
  read -r real user sys <"$work/$name.times"
  local bytes
  bytes=$(stat -c %s "$work/$name.bytes")
  awk -v n="$label" -v r="$real" -v u="$user" -v s="$sys" -v b="$bytes" 'BEGIN {
    printf "%-22s %6.2f s wall %6.2f s CPU %6.1f%% of a core %8.0f kB/s\n", n, r, u + s,
      100 * (u + s) / r, b / r / 1000 }'
}

run_in_xterm sixel "sixel (xterm vt340)" vt340 ""
run_in_xterm quadrants "quadrants (xterm)" vt420 "--terminal-mode quadrants"

# chafa: the same pictures, recorded, turned into sixels of the size the program draws.
if command -v chafa >/dev/null; then
  "$intro" --quiet --record "$work/f%05d.png" --frames "$frames" >/dev/null
  count=$(find "$work" -name "f*.png" | wc -l)
  /usr/bin/time -f "%e %U %S" -o "$work/chafa.times" \
    chafa -f sixels --size "${columns}x$((rows - 1))" --animate off "$work"/f*.png >"$work/chafa.bytes"
  read -r real user sys <"$work/chafa.times"
  bytes=$(stat -c %s "$work/chafa.bytes")
  # As if played at the VGA's 70.086 pictures a second.
  awk -v r="$real" -v u="$user" -v s="$sys" -v b="$bytes" -v n="$count" 'BEGIN {
    seconds = n / 70.086
    printf "%-22s %6.2f s CPU for %d pictures: %6.1f%% of a core %8.0f kB/s at 70 Hz\n",
      "chafa sixels", u + s, n, 100 * (u + s) / seconds, b / seconds / 1000 }'
fi

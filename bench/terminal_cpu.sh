#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The whole program in a tmux pane, drawing in half blocks: CPU seconds per second of wall time.
# Usage: bench/terminal_cpu.sh [build/default/starscroll] [columns] [rows] [frames]
set -euo pipefail
intro=$(realpath "${1:-build/default/starscroll}")
columns=${2:-200}
rows=${3:-60}
frames=${4:-700}
work=$(mktemp -d)
trap 'tmux -S "$work/socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

env -u TMUX tmux -S "$work/socket" -f /dev/null new-session -d -x "$columns" -y "$rows" \
  "bash -c 'TIMEFORMAT=\"%R %U %S\"; { time COLORTERM=truecolor \"$intro\" --terminal \
  --terminal-mode symbols --frames $frames >/dev/tty; } 2>\"$work/times\"; mv \"$work/times\" \
  \"$work/done\"; sleep 600'"
while [ ! -e "$work/done" ]; do sleep 0.2; done
read -r real user sys <"$work/done"
awk -v r="$real" -v u="$user" -v s="$sys" -v c="$columns" -v w="$rows" 'BEGIN {
  printf "%dx%d cells: %.2f s wall, %.2f s CPU, %.1f%% of a core\n", c, w, r, u + s, 100 * (u + s) / r }'

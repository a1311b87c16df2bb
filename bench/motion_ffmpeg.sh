#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Our 60 fps recordings beside what ffmpeg makes of our 70.086 Hz stream: its fps filter, which
# drops pictures, and its framerate filter, which blends the two around each frame. Every file
# is decoded by ffmpeg to 320 x 200 frames and measured by motion_steps: the band's step per
# frame, its coefficient of variation, and the most of a frame's light that comes from pictures
# a frame or more beyond its own span.
#   bench/motion_ffmpeg.sh [PROGRAM] [MOTION_STEPS]
set -euo pipefail
intro=${1:-build/default/starscroll}
steps=${2:-build/default/bench/motion_steps}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
decode() { ffmpeg -v error "$@" -f rawvideo -pix_fmt rgb24 -y "$work/frames.rgb"; }
# A 1600 x 1200 file's frames are piped, and each block's light averaged by motion_steps.
run_large() {
  local name=$1
  shift
  ffmpeg -v error "$@" -f rawvideo -pix_fmt rgb24 - |
    "$steps" --frames - --fps 60 --size 1600x1200 | tail -1 | sed "s|^- *|$(printf '%-68s' "$name")|"
}

"$intro" --quiet --record "$work/ours.mp4" --fps 60 >/dev/null
"$intro" --quiet --record "$work/small.mp4" --fps 60 --scale 1 >/dev/null
"$intro" --quiet --record "$work/png/f%04d.png" --fps 60 >/dev/null
"$intro" --quiet --record "$work/a.y4m" >/dev/null

printf '%-28s ' "" && "$steps" --frames /dev/null --fps 60 | head -1
run() {
  local name=$1
  shift
  decode "$@"
  "$steps" --frames "$work/frames.rgb" --fps 60 | tail -1 | sed "s|^$work/frames.rgb *|$(printf '%-68s' "$name")|"
}
# The MP4 as uploaded (1600 x 1200, 5 x 6 blocks), each block's mean light; and at 320 x 200.
run_large "ours, MP4 --fps 60" -i "$work/ours.mp4"
run "ours, MP4 --fps 60 --scale 1" -i "$work/small.mp4"
run "ours, PNG sequence --fps 60" -framerate 60 -i "$work/png/f%04d.png"
# ffmpeg's own, as they come out of the filter, and as MP4s made from them as ours is made (H.264,
# crf 16, 4:2:0, at 1600 x 1200), decoded the same way.
run "ffmpeg -vf fps=60 of our Y4M" -i "$work/a.y4m" -vf fps=60
run "ffmpeg -vf framerate=60 of our Y4M" -i "$work/a.y4m" -vf framerate=60
for filter in fps framerate; do
  ffmpeg -v error -i "$work/a.y4m" -vf "$filter=60,scale=1600:1200:flags=neighbor,setsar=1" \
    -c:v libx264 -preset superfast -tune animation -crf 16 -pix_fmt yuv420p -y "$work/$filter.mp4"
  run_large "ffmpeg -vf $filter=60, as MP4" -i "$work/$filter.mp4"
done

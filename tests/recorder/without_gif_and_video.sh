#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that the intro built with GIF and video switched off refuses those formats with one
# line before any work starts while PNG recordings still work, and that --version says so.
# Usage: without_gif_and_video.sh INTRO
set -euo pipefail
intro=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }
for name in a.gif a.mp4 a.webm a.mkv; do
  status=0
  "$intro" --record "$work/$name" >"$work/out" 2>"$work/err" || status=$?
  # A sound command line this build cannot carry out: a refusal, not a mistake of the user's.
  [ "$status" -eq 1 ] || fail "$name: status $status"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name: $(cat "$work/err")"
  grep -q "built without" "$work/err" || fail "$name: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$name: wrote to stdout"
  [ ! -e "$work/$name" ] || fail "$name: a file was written"
done
"$intro" --record "$work/shot.png" --frames 10 >/dev/null || fail "the still failed"
[ -s "$work/shot.png" ] || fail "no still"
version=$("$intro" --version)
grep -qx "Built without: GIF" <<<"$version" &&
  grep -qx "Video (MP4, Matroska, WebM): no: .*built without video.*" <<<"$version" ||
  fail "--version: $version"
echo "GIF and video refused, PNG recorded"

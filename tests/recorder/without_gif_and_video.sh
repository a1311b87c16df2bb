#!/usr/bin/env bash
# Builds the intro with GIF and video switched off, and checks that those formats are refused
# with one line before any work starts while PNG recordings still work.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINTRO_GIF=OFF -DINTRO_VIDEO=OFF -DINTRO_TESTS=OFF -DINTRO_BENCHMARKS=OFF >/dev/null
cmake --build "$work/build" --target intro >/dev/null
intro=$work/build/intro

fail() { echo "FAIL: $*"; exit 1; }
for name in a.gif a.mp4 a.webm a.mkv; do
  status=0
  "$intro" --record "$work/$name" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "$name: status $status"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name: $(cat "$work/err")"
  grep -q "built without" "$work/err" || fail "$name: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$name: wrote to stdout"
  [ ! -e "$work/$name" ] || fail "$name: a file was written"
done
"$intro" --record "$work/shot.png" --frames 10 >/dev/null || fail "the still failed"
[ -s "$work/shot.png" ] || fail "no still"
echo "GIF and video refused, PNG recorded"

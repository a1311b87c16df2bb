#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that FFmpeg's libraries are loaded only by a run that records video: not linked into
# the program, not mapped by --version or a PNG recording, mapped by a video recording; that the
# module is found beside the program and in an installed tree's LIBDIR/starscroll; and that a module
# that cannot be loaded is refused in one line before any work starts.
# Usage: video_on_demand.sh INTRO MODULE LIBDIR
set -euo pipefail
intro=$1 module=$2 libdir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The objects a run opened, as the dynamic loader reports them.
opened() { LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -o 'file=[^ ]*' | sort -u || true; }

! ldd "$intro" | grep -q libavcodec || fail "the program is linked against libavcodec"
for run in "--version" "--quiet --record $work/shot.png --frames 10" \
           "--quiet --record $work/f%03d.png --frames 3"; do
  # shellcheck disable=SC2086
  ! opened "$intro" $run | grep -q 'libav\|starscroll-video' || fail "intro $run loaded FFmpeg"
done
opened "$intro" --quiet --record "$work/a.mp4" --frames 3 | grep -q libavcodec ||
  fail "a video recording did not load libavcodec"
[ -s "$work/a.mp4" ] || fail "no video"

# An installed tree: bin/starscroll and LIBDIR/starscroll/starscroll-video.so.
mkdir -p "$work/tree/bin" "$work/tree/$libdir/starscroll"
cp "$intro" "$work/tree/bin/starscroll"
cp "$module" "$work/tree/$libdir/starscroll/starscroll-video.so"
# The module is loaded through the descriptor its checks read, so the loader names no file: that
# it was this one shows when the same run without it finds none.
opened "$work/tree/bin/starscroll" --quiet --record "$work/b.mkv" --frames 3 | grep -q libavcodec ||
  fail "a video recording from the installed tree did not load libavcodec"
[ -s "$work/b.mkv" ] || fail "no video from the installed tree"
mv "$work/tree/$libdir/starscroll/starscroll-video.so" "$work/kept.so"
! "$work/tree/bin/starscroll" --quiet --record "$work/d.mkv" --frames 3 2>/dev/null ||
  fail "a video without the installed module: the program found another"
mv "$work/kept.so" "$work/tree/$libdir/starscroll/starscroll-video.so"

# A module beside the program comes first; one that cannot be loaded is refused cleanly.
: >"$work/tree/bin/starscroll-video.so"
status=0
"$work/tree/bin/starscroll" --record "$work/c.mp4" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -ne 0 ] || fail "a broken module was accepted"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one line: $(cat "$work/err")"
grep -q "video recorder cannot be loaded" "$work/err" || fail "$(cat "$work/err")"
[ ! -e "$work/c.mp4" ] || fail "a file was written"
echo "FFmpeg loaded only for video; the module found beside and installed"

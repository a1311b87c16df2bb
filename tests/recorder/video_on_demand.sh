#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that FFmpeg's libraries are loaded only by a run that records video: not linked into
# the program, not mapped by --version or a PNG recording, mapped by a video recording; that the
# module is found beside the program and in an installed tree's module folder; that a module
# that cannot be loaded is refused in one line before any work starts; and that with no module
# at all the one line names the package to install; and that --version says each of these.
# Usage: video_on_demand.sh INTRO MODULE MODULE_DIR   (MODULE_DIR relative to the prefix)
set -euo pipefail
intro=$1 module=$2 module_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# version_says PROGRAM TEXT: the video line of PROGRAM --version holds TEXT.
version_says() {
  local line
  line=$("$1" --version | grep '^Video (MP4, Matroska, WebM): ') || fail "$1 --version: no video line"
  grep -qF -- "$2" <<<"$line" || fail "$1 --version: $line"
}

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
version_says "$intro" ": by $module (FFmpeg)"

# An installed program without its video package: one line naming the package, no file.
mkdir -p "$work/tree/bin"
cp "$intro" "$work/tree/bin/starscroll"
status=0
"$work/tree/bin/starscroll" --record "$work/none.mp4" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -ne 0 ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
  grep -q "needs the starscroll-video package" "$work/err" ||
  fail "without the module, status $status: $(cat "$work/err")"
[ ! -e "$work/none.mp4" ] || fail "a file was written without the module"
version_says "$work/tree/bin/starscroll" ": no: recording video needs the starscroll-video package"

# An installed tree: bin/starscroll and MODULE_DIR/starscroll-video.so.
mkdir -p "$work/tree/$module_dir"
cp "$module" "$work/tree/$module_dir/starscroll-video.so"
# The module is loaded through the descriptor its checks read, so the loader names no file: that
# it was this one shows when the same run without it finds none.
opened "$work/tree/bin/starscroll" --quiet --record "$work/b.mkv" --frames 3 | grep -q libavcodec ||
  fail "a video recording from the installed tree did not load libavcodec"
[ -s "$work/b.mkv" ] || fail "no video from the installed tree"
version_says "$work/tree/bin/starscroll" ": by $work/tree/$module_dir/starscroll-video.so (FFmpeg)"
mv "$work/tree/$module_dir/starscroll-video.so" "$work/kept.so"
! "$work/tree/bin/starscroll" --quiet --record "$work/d.mkv" --frames 3 2>/dev/null ||
  fail "a video without the installed module: the program found another"
mv "$work/kept.so" "$work/tree/$module_dir/starscroll-video.so"

# A module beside the program comes first; one that cannot be loaded is refused cleanly.
: >"$work/tree/bin/starscroll-video.so"
status=0
"$work/tree/bin/starscroll" --record "$work/c.mp4" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -ne 0 ] || fail "a broken module was accepted"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one line: $(cat "$work/err")"
grep -q "video recorder cannot be loaded" "$work/err" || fail "$(cat "$work/err")"
[ ! -e "$work/c.mp4" ] || fail "a file was written"
version_says "$work/tree/bin/starscroll" ": no: the video recorder cannot be loaded: "
echo "FFmpeg loaded only for video; the module found beside and installed"

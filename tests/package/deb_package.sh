#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian packages: scripts/make-deb builds the source package from the release tarball and
# the two packages from it with dpkg-buildpackage, under a maintainer of the test's choosing;
# lintian --pedantic accepts the source package and what it built; apt-get resolves them against
# this system; dpkg installs them into a scratch root that holds this system's package database
# (so every installed package's files, manpages' included, are there to collide with); the
# installed program runs, names the video package while that is missing, records video once it
# is there, and --version says which; man finds its page, which is the one the build made, as
# the completion is; and removing them leaves nothing.
#   deb_package.sh SOURCE BUILD_TREE SCRATCH ICON_DIR
set -euo pipefail
source=$1 tree=$2 scratch=$3 icons=$4
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "deb_package: $*" >&2; exit 1; }
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" != "$(cd "$source" && pwd -P)" ]; then
  echo "deb_package: $source is no git checkout, which the release tarball is made from"
  exit 77
fi

packages=$scratch/packages
maintainer="Pat Packager <pat@example.org>"
MAINTAINER=$maintainer DEB_JOBS=2 "$source/scripts/make-deb" "$packages" >"$scratch/make-deb.log" 2>&1 ||
  { cat "$scratch/make-deb.log" >&2; fail "make-deb failed"; }
program=$(echo "$packages"/starscroll_*.deb)
video=$(echo "$packages"/starscroll-video_*.deb)
dsc=$(echo "$packages"/starscroll_*.dsc)
changes=$(echo "$packages"/starscroll_*.changes)
[ -f "$program" ] && [ -f "$video" ] && [ -f "$dsc" ] && [ -f "$changes" ] ||
  fail "not both packages and their source in $packages: $(ls "$packages")"

# Every tag but these fails: no site is known to give as the Homepage.
allowed='^P: starscroll source: no-homepage-field$'
lintian --pedantic --info "$dsc" "$changes" >"$scratch/lintian.log" 2>&1 || true
tags=$(grep -E '^[EWIPX]: ' "$scratch/lintian.log" | grep -Ev "$allowed" || true)
[ -z "$tags" ] || fail "lintian: $tags"
grep -qx "Maintainer: $maintainer" "$dsc" || fail "the source package's Maintainer is not the one given"

field() { dpkg-deb -f "$1" "$2"; }
depends=$(field "$program" Depends)
for library in libc6 libstdc++6 libpng16-16 libsdl2-2.0-0 libchafa0 zlib1g libgif7; do
  grep -q "\(^\|, \)$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
! grep -q 'libav' <<<"$depends" || fail "the program's package depends on FFmpeg: $depends"
[ "$(field "$program" Suggests)" = starscroll-video ] || fail "the program does not suggest video"
grep -q 'libavcodec' <<<"$(field "$video" Depends)" || fail "the video package lacks libavcodec"
grep -q "starscroll (= $(field "$program" Version))" <<<"$(field "$video" Depends)" ||
  fail "the video package does not depend on its own program"
[ "$(field "$program" Section)" = games ] || fail "the program is not in section games"
for package in "$program" "$video"; do
  [ "$(field "$package" Maintainer)" = "$maintainer" ] ||
    fail "$(basename "$package")'s Maintainer: $(field "$package" Maintainer)"
done

apt-get install --simulate --quiet "$program" "$video" >"$scratch/apt.log" 2>&1 ||
  fail "apt-get cannot install them: $(cat "$scratch/apt.log")"

# A scratch root with this system's package database and none of its files.
root=$scratch/root
mkdir -p "$root/var/lib"
# (dpkg's locks are root's alone, and the copy needs none.)
tar -C /var/lib --exclude=lock --exclude=lock-frontend --exclude=Lock -c dpkg | tar -C "$root/var/lib" -x
dpkg -s manpages >/dev/null 2>&1 || fail "manpages is not installed here to install beside"
in_root() {
  PATH=$PATH:/usr/sbin:/sbin dpkg --root="$root" --force-not-root --force-script-chrootless \
    --no-triggers "$@"
}
in_root --install "$program" >"$scratch/dpkg.log" 2>&1 ||
  fail "dpkg cannot install the program: $(cat "$scratch/dpkg.log")"

games=$root/usr/games/starscroll
for file in usr/games/starscroll usr/share/man/man6/starscroll.6.gz \
  usr/share/applications/starscroll.desktop usr/share/bash-completion/completions/starscroll \
  usr/share/doc/starscroll/README.md.gz usr/share/doc/starscroll/copyright \
  usr/share/doc/starscroll/changelog.gz usr/share/doc/starscroll/changelog.Debian.gz \
  usr/share/metainfo/io.github.starscroll.starscroll.metainfo.xml \
  usr/share/xscreensaver/config/starscroll.xml usr/share/applications/screensavers/starscroll.desktop; do
  [ -s "$root/$file" ] || fail "the package has no $file"
done
# XScreenSaver's hack is a link to the program in /usr/games.
[ "$(readlink "$root/usr/libexec/xscreensaver/starscroll")" = ../../games/starscroll ] ||
  fail "usr/libexec/xscreensaver/starscroll does not lead to usr/games/starscroll"
grep -qx 'TryExec=/usr/libexec/xscreensaver/starscroll' \
  "$root/usr/share/applications/screensavers/starscroll.desktop" ||
  fail "the screensaver's entry does not name the installed hack"
! gzip -dc "$root/usr/share/doc/starscroll/README.md.gz" | grep -n '](docs/' ||
  fail "the installed README links into docs/, which is not installed"
grep -q '^Icon=starscroll$' "$root/usr/share/applications/starscroll.desktop" ||
  fail "the .desktop file names no icon"
for size in 16 24 32 48 64 128 256; do
  cmp -s "$icons/starscroll-$size.png" "$root/usr/share/icons/hicolor/${size}x${size}/apps/starscroll.png" ||
    fail "the icon of $size px is not data/icons' starscroll-$size.png"
done
cmp -s "$icons/starscroll.svg" "$root/usr/share/icons/hicolor/scalable/apps/starscroll.svg" ||
  fail "the scalable icon is not data/icons' starscroll.svg"
if readelf -S "$games" | grep -q -e '\.debug_' -e '\.symtab'; then
  fail "usr/games/starscroll is not stripped"
fi
man --manpath="$root/usr/share/man" 6 starscroll 2>/dev/null | grep -q 'stars, a scrolling message' ||
  fail "man does not show the page"
gzip -dc "$root/usr/share/man/man6/starscroll.6.gz" | cmp -s - "$tree/package/starscroll.6" ||
  fail "the installed manual page is not the one the build made"
cmp -s "$root/usr/share/bash-completion/completions/starscroll" \
  "$tree/package/starscroll.bash-completion" ||
  fail "the installed completion is not the one the build made"

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$games" --version) ||
  fail "the installed starscroll --version failed"
head -n 1 <<<"$version" | grep -Eq '^starscroll [0-9]+\.[0-9]+\.[0-9]+$' ||
  fail "unexpected --version: $version"
"$games" --record "$scratch/still.png" --frames 10 --quiet >/dev/null ||
  fail "the installed program cannot record"
[ -s "$scratch/still.png" ] || fail "the installed program wrote no still"
# It knows nothing of the tree it was built in.
if grep -q -F "$packages/starscroll-" "$games"; then
  fail "usr/games/starscroll names the tree it was built in"
fi

# Without the video package, a video is one line naming it; with it, the video is recorded.
status=0
"$games" --record "$scratch/a.mp4" --frames 3 --quiet \
  >/dev/null 2>"$scratch/err" || status=$?
[ "$status" -ne 0 ] && [ "$(wc -l <"$scratch/err")" -eq 1 ] &&
  grep -q 'starscroll-video package' "$scratch/err" ||
  fail "a video without the video package, status $status: $(cat "$scratch/err")"
grep -qx 'Video (MP4, Matroska, WebM): no: recording video needs the starscroll-video package.*' \
  <<<"$version" || fail "--version without the video package: $version"
in_root --install "$video" >"$scratch/dpkg.log" 2>&1 ||
  fail "dpkg cannot install the video package: $(cat "$scratch/dpkg.log")"
"$games" --record "$scratch/a.mp4" --frames 3 --quiet \
  >/dev/null || fail "the installed video package does not record"
[ -s "$scratch/a.mp4" ] || fail "no video from the installed packages"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$games" --version)
grep -qx "Video (MP4, Matroska, WebM): by $root/usr/lib/.*/starscroll/starscroll-video.so .*" \
  <<<"$version" || fail "--version with the video package: $version"

in_root --remove starscroll-video starscroll >"$scratch/dpkg.log" 2>&1 ||
  fail "dpkg cannot remove them: $(cat "$scratch/dpkg.log")"
left=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
[ -z "$left" ] || fail "removing the packages left $left"
echo "deb_package: $(basename "$program") and $(basename "$video") pass lintian, install and run"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian packages: CPack builds them from this tree; lintian --pedantic accepts them; apt-get
# resolves them against this system; dpkg installs them into a scratch root that holds this
# system's package database (so every installed package's files, manpages' included, are there to
# collide with); the installed program runs, names the video package while that is missing,
# records video once it is there, and --version says which; man finds its page, which is the one
# the build made, as the completion is; and removing them leaves nothing.
#   deb_package.sh CPACK BUILD_TREE SCRATCH ICON_DIR
set -euo pipefail
cpack=$1 tree=$2 scratch=$3 icons=$4
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "deb_package: $*" >&2; exit 1; }

"$cpack" --config "$tree/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
program=$(echo "$scratch"/starscroll_*.deb)
video=$(echo "$scratch"/starscroll-video_*.deb)
[ -f "$program" ] && [ -f "$video" ] || fail "not both packages in $scratch: $(ls "$scratch")"

# Every tag but these fails. The module hands FFmpeg sizes it learns at run time, so none of its
# copies can be checked at compile time and it calls no checked function, although built with
# _FORTIFY_SOURCE like the program (which does).
allowed='^I: starscroll-video: hardening-no-fortify-functions '
lintian --pedantic --info "$program" "$video" >"$scratch/lintian.log" 2>&1 || true
tags=$(grep -E '^[EWIPX]: ' "$scratch/lintian.log" | grep -Ev "$allowed" || true)
[ -z "$tags" ] || fail "lintian: $tags"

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
maintainer=$(field "$program" Maintainer)
grep -Eq '^[^<]+ <[^@ ]+@[^@ ]+>$' <<<"$maintainer" || fail "Maintainer: $maintainer"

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
  usr/share/doc/starscroll/README.md usr/share/doc/starscroll/copyright \
  usr/share/doc/starscroll/changelog.gz usr/share/xscreensaver/config/starscroll.xml \
  usr/share/applications/screensavers/starscroll.desktop; do
  [ -s "$root/$file" ] || fail "the package has no $file"
done
# XScreenSaver's hack is a link to the program, which the layout moved to /usr/games.
[ "$(readlink "$root/usr/libexec/xscreensaver/starscroll")" = ../../games/starscroll ] ||
  fail "usr/libexec/xscreensaver/starscroll does not lead to usr/games/starscroll"
grep -qx 'TryExec=/usr/libexec/xscreensaver/starscroll' \
  "$root/usr/share/applications/screensavers/starscroll.desktop" ||
  fail "the screensaver's entry does not name the installed hack"
! grep -n '](docs/' "$root/usr/share/doc/starscroll/README.md" ||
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
if grep -q -F "$(cd "$tree" && pwd)" "$games"; then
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

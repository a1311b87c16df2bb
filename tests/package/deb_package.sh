#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package: CPack builds it from this tree, it must depend on the libraries' packages,
# hold every installed file, and its stripped binary, unpacked into a scratch root, must run.
#   deb_package.sh CPACK BUILD_TREE SCRATCH
set -euo pipefail
cpack=$1 tree=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "deb_package: $*" >&2; exit 1; }

"$cpack" --config "$tree/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/starscroll_*.deb)
[ -f "${debs[0]}" ] || fail "no package in $scratch"
deb=${debs[0]}

info=$(dpkg-deb -I "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
for library in libc6 libstdc++6 libpng16-16 libsdl2-2.0-0 libchafa0 zlib1g libgif7 libavcodec \
  libavformat libavutil; do
  grep -q "\(^\|, \)$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q '^ Section: games$' <<<"$info" || fail "not in section games"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/starscroll usr/share/man/man6/starscroll.6 usr/share/applications/starscroll.desktop \
  usr/share/icons/hicolor/256x256/apps/starscroll.png usr/share/bash-completion/completions/starscroll \
  usr/share/doc/starscroll/README.md; do
  [ -s "$root/$file" ] || fail "the package has no $file"
done
grep -q '^Icon=starscroll$' "$root/usr/share/applications/starscroll.desktop" || fail "the .desktop file names no icon"
completion=$root/usr/share/bash-completion/completions/starscroll
# shellcheck disable=SC2016
offered=$(bash -c 'source "$1"; COMP_WORDS=(starscroll --terminal-mode s); COMP_CWORD=2; _starscroll
  echo "${COMPREPLY[*]}"' completion "$completion")
[ "$offered" = "sixel symbols sextants" ] ||
  fail "the bash completion offers '$offered' for --terminal-mode s"
if readelf -S "$root/usr/bin/starscroll" | grep -q -e '\.debug_' -e '\.symtab'; then
  fail "usr/bin/starscroll is not stripped"
fi

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/starscroll" --version) ||
  fail "the installed starscroll --version failed"
head -n 1 <<<"$version" | grep -Eq '^starscroll [0-9]+\.[0-9]+\.[0-9]+$' ||
  fail "unexpected --version: $version"
# It records, too: the libraries it was linked with are found.
"$root/usr/bin/starscroll" --record "$scratch/still.png" --frames 10 --quiet >/dev/null ||
  fail "the installed program cannot record"
[ -s "$scratch/still.png" ] || fail "the installed program wrote no still"
# It knows nothing of the tree it was built in, and finds its stripped video module in its own
# library folder, where the module's build ID still matches the program's.
if grep -q -F "$(cd "$tree" && pwd)" "$root/usr/bin/starscroll"; then
  fail "usr/bin/starscroll names the tree it was built in"
fi
if [ -e "$tree/starscroll-video.so" ]; then
  "$root/usr/bin/starscroll" --record "$scratch/video.mkv" --frames 3 --quiet >/dev/null ||
    fail "the installed program cannot record video"
  [ -s "$scratch/video.mkv" ] || fail "the installed program wrote no video"
fi
echo "deb_package: $(basename "$deb") installs and runs"

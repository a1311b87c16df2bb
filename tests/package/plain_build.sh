#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A packager's build: plain `cmake -B build && cmake --build build && cmake --install build`, no
# preset, with one distribution family's usual flags and cut off from the network where the
# machine allows it. It must build with them (warnings stop only the presets' builds), add no
# hardening the flags already choose, install under DESTDIR alone, and the installed program must
# record the same still and a video as this tree's.
#   plain_build.sh debian|fedora|arch SOURCE SCRATCH REFERENCE_PROGRAM
set -euo pipefail
family=$1 source=$2 scratch=$3 reference=$4
fail() { echo "plain_build ($family): $*" >&2; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"

unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_GENERATOR CMAKE_BUILD_TYPE
case $family in
  debian)
    # As debhelper passes them to CMake: the preprocessor's flags join the compiler's.
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
    unset CPPFLAGS
    ;;
  fedora)
    export CXXFLAGS="-O2 -flto=auto -ffat-lto-objects -Wp,-D_FORTIFY_SOURCE=3 \
-Wp,-D_GLIBCXX_ASSERTIONS -fstack-protector-strong -fstack-clash-protection -fcf-protection"
    export LDFLAGS="-Wl,-z,relro -Wl,--as-needed -Wl,-z,now -flto=auto"
    ;;
  arch)
    export CXXFLAGS="-march=x86-64 -mtune=generic -O2 -pipe -fno-plt -fexceptions \
-Wp,-D_FORTIFY_SOURCE=3 -Wformat -Werror=format-security -fstack-clash-protection -fcf-protection \
-fno-omit-frame-pointer -mno-omit-leaf-frame-pointer -Wp,-D_GLIBCXX_ASSERTIONS -flto=auto"
    export LDFLAGS="-Wl,-O1 -Wl,--sort-common -Wl,--as-needed -Wl,-z,relro -Wl,-z,now \
-Wl,-z,pack-relative-relocs -flto=auto"
    ;;
  *) fail "no such family of flags" ;;
esac

offline=()
if unshare -rn true 2>/dev/null; then
  offline=(unshare -rn)
fi
tree=$scratch/build root=$scratch/root
run() {
  "${offline[@]}" "$@" >>"$scratch/build.log" 2>&1 || { tail -n 40 "$scratch/build.log" >&2; fail "$* failed"; }
}
run cmake -S "$source" -B "$tree"
run cmake --build "$tree" --parallel 2
DESTDIR=$root run cmake --install "$tree"

# Of the warnings a packager's compiler may give, these are faults of the code: two types of one
# name in the program, which the link-time optimiser sees.
! grep -q -e '\[-Wodr\]' "$scratch/build.log" ||
  fail "the program breaks the one-definition rule: $(grep -m 1 -e '-Wodr' "$scratch/build.log")"

# Each hardening measure once: the flags' own, or the build's where they chose none.
python3 - "$tree/compile_commands.json" <<'PY' || fail "hardening given twice or not at all"
import json, re, sys
for entry in json.load(open(sys.argv[1])):
    command = entry["command"]
    for measure in ("_FORTIFY_SOURCE", "-fstack-protector"):
        if len(re.findall(re.escape(measure), command)) != 1:
            sys.exit(f"{measure} in {entry['file']}: {command}")
PY
program=$root/usr/local/bin/starscroll
[ -x "$program" ] || fail "nothing installed as $program: $(cd "$root" && find . -type f | head)"
outside=$(cd "$root" && find . ! -type d ! -path './usr/local/*')
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
readelf -d "$program" | grep -q 'BIND_NOW' || fail "the program is not bound at start"
readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "the program has no read-only relocations"

env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version >/dev/null || fail "--version failed"
"$program" --record "$scratch/still.png" --frames 200 --quiet >/dev/null || fail "no still recorded"
"$reference" --record "$scratch/reference.png" --frames 200 --quiet >/dev/null
cmp -s "$scratch/still.png" "$scratch/reference.png" || fail "its still differs from this tree's"
"$program" --record "$scratch/video.mp4" --frames 20 --quiet >/dev/null ||
  fail "the installed program records no video"
ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 \
  "$scratch/video.mp4" >"$scratch/frames" || fail "ffprobe cannot read the video"
[ "$(cat "$scratch/frames")" -gt 20 ] || fail "the video has $(cat "$scratch/frames") pictures"
echo "plain_build ($family): built, installed and recorded with ${CXXFLAGS}"

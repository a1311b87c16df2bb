#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The AppStream metainfo: appstreamcli (Debian's appstream) accepts the build's, and one made with
# a site's address, pedantically and with nothing to remark; that one shows the site's preview
# picture; a CHANGELOG.md whose newest release is not the program's version stops the build.
#   metainfo.sh CMAKE SOURCE VERSION GENERATED SCRATCH
set -euo pipefail
cmake=$1 source=$2 version=$3 generated=$4 scratch=$5
fail() { echo "metainfo: $*" >&2; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"
template=$source/data/io.github.starscroll.starscroll.metainfo.xml.in

make_metainfo() { # VERSION ADDRESS OUT
  "$cmake" -DIN="$template" -DCHANGELOG="$source/CHANGELOG.md" -DVERSION="$1" -DADDRESS="$2" \
    -DOUT="$3" -P "$source/cmake/metainfo.cmake"
}
valid() {
  local said
  said=$(appstreamcli validate --pedantic --no-net --no-color "$1" 2>&1) ||
    fail "$(basename "$1") is refused: $said"
  [ "$said" = "✔ Validation was successful." ] || fail "$(basename "$1"): $said"
}

valid "$generated"
grep -q "<release version=\"$version\" date=" "$generated" || fail "no release $version"

site=$scratch/site/io.github.starscroll.starscroll.metainfo.xml
mkdir -p "$(dirname "$site")"
make_metainfo "$version" "https://example.org/starscroll/" "$site"
valid "$site"
grep -q '<image type="source">https://example.org/starscroll/preview.png</image>' "$site" ||
  fail "the screenshot is not the site's preview picture"
grep -q '<url type="homepage">https://example.org/starscroll/</url>' "$site" ||
  fail "the site is not the homepage"

status=0
make_metainfo 9.9.9 "" "$scratch/wrong.xml" >/dev/null 2>"$scratch/err" || status=$?
[ "$status" -ne 0 ] && grep -q "names $version first, the build is 9.9.9" "$scratch/err" &&
  [ ! -e "$scratch/wrong.xml" ] || fail "a version CHANGELOG.md lacks: status $status, $(cat "$scratch/err")"
echo "metainfo: valid, with and without the site"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The release tarball (make dist): a copy of the tree, its files written anew under another umask
# in another order, gives the same bytes; every entry is root's, timed at the last commit; it
# holds every file git tracks and nothing else; and unpacked where there is no git, it builds
# with plain CMake and the program records the same still as this tree's.
#   release_tarball.sh SOURCE SCRATCH REFERENCE_PROGRAM
set -euo pipefail
source=$1 scratch=$2 reference=$3
fail() { echo "release_tarball: $*" >&2; exit 1; }
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" != "$(cd "$source" && pwd -P)" ]; then
  echo "release_tarball: $source is no git checkout, which the release tarball is made from"
  exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch"

first=$("$source/scripts/make-dist" "$scratch/first") || fail "make-dist failed"
name=$(basename "$first" .tar.xz)

# The copy: a clone sharing the commits, its tracked files then written over with the tree's as
# they stand (uncommitted changes too), fresh times, umask 077, in reverse order.
copy=$scratch/copy
git clone --quiet --shared --no-checkout "$source" "$copy"
git -C "$source" rev-parse HEAD | xargs git -C "$copy" checkout --quiet --detach
(
  umask 077
  cd "$source"
  git ls-files -z | sort -rz | while IFS= read -r -d '' file; do
    [ -e "$file" ] || continue
    mkdir -p "$copy/$(dirname "$file")"
    rm -f "$copy/$file"
    cat "$file" >"$copy/$file"
    [ ! -x "$file" ] || chmod u+x "$copy/$file"
  done
)
second=$("$copy/scripts/make-dist" "$scratch/second") || fail "make-dist failed in the copy"
cmp -s "$first" "$second" || fail "the copy's tarball differs from the tree's"

epoch=$(git -C "$source" log -1 --format=%ct)
tar --list --verbose --full-time --utc -f "$first" >"$scratch/entries"
others=$(awk -v t="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" \
  '$2 != "0/0" || $4 " " $5 != t' "$scratch/entries")
[ -z "$others" ] || fail "entries not root's or not timed at the commit: $(head -n 3 <<<"$others")"
tar --list -f "$first" | grep -v '/$' | sed "s|^$name/||" | sort >"$scratch/held"
(cd "$source" && git ls-files | while IFS= read -r f; do [ ! -e "$f" ] || echo "$f"; done | sort) \
  >"$scratch/tracked"
diff "$scratch/tracked" "$scratch/held" >"$scratch/difference" ||
  fail "the tarball does not hold what git tracks: $(head -n 5 "$scratch/difference")"

mkdir "$scratch/unpacked"
tar -C "$scratch/unpacked" -xf "$first"
tree=$scratch/unpacked/$name
[ ! -e "$tree/.git" ] || fail "the tarball holds .git"
log=$scratch/build.log
{
  cmake -S "$tree" -B "$scratch/build" &&
    cmake --build "$scratch/build" --parallel 2
} >"$log" 2>&1 || { tail -n 40 "$log" >&2; fail "the unpacked tarball does not build"; }
"$scratch/build/starscroll" --record "$scratch/still.png" --frames 200 --quiet >/dev/null ||
  fail "the program built from the tarball records no still"
"$reference" --record "$scratch/reference.png" --frames 200 --quiet >/dev/null
cmp -s "$scratch/still.png" "$scratch/reference.png" || fail "its still differs from this tree's"
echo "release_tarball: $(basename "$first") is made again byte for byte and builds on its own"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The PNG recordings' size beside optipng -o2's of the same pictures, and the CPU a recording
# takes (user + system, the median of RUNS), beside an earlier build of the program when one is
# given. Usage: bench/png_size.sh [PROGRAM [EARLIER_PROGRAM]]; RUNS=5 by default.
set -euo pipefail
intro=${1:-build/default/starscroll}
earlier=${2:-}
runs=${RUNS:-5}
command -v optipng >/dev/null || { echo "optipng is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bytes() { find "$1" -name '*.png' -printf '%s\n' | awk '{ total += $1 } END { print total }'; }

# cpu PROGRAM NAME ARGS...: the median CPU seconds of RUNS recordings into $work/PROGRAM's run.
cpu() {
  local program="$1" name="$2"; shift 2
  for _ in $(seq "$runs"); do
    rm -rf "$work/run" && mkdir -p "$work/run"
    /usr/bin/time -f '%U %S' -o "$work/time" "$program" --quiet --record "$work/run/$name" "$@" \
      >/dev/null
    awk '{ print $1 + $2 }' "$work/time"
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

printf '%-22s %10s %10s %7s %8s %8s %6s\n' recording bytes optipng ratio cpu earlier ratio
for case in 'still.png' 'f%05d.png' 'f%05d.png --scale 2'; do
  read -r name options <<<"$case"
  # shellcheck disable=SC2086  # the options are words
  ours_cpu=$(cpu "$intro" "$name" $options)
  ours=$(bytes "$work/run")
  find "$work/run" -name '*.png' -print0 | xargs -0 -n 20 -P "$(nproc)" optipng -quiet -o2
  optimised=$(bytes "$work/run")
  earlier_cpu=- cpu_ratio=-
  if [ -n "$earlier" ]; then
    # shellcheck disable=SC2086
    earlier_cpu=$(cpu "$earlier" "$name" $options)
    cpu_ratio=$(awk -v a="$ours_cpu" -v b="$earlier_cpu" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  fi
  printf '%-22s %10d %10d %7.3f %8s %8s %6s\n' "$case" "$ours" "$optimised" \
    "$(awk -v a="$ours" -v b="$optimised" 'BEGIN { print a / b }')" "$ours_cpu" "$earlier_cpu" \
    "$cpu_ratio"
done

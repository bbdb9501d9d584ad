#!/bin/sh
# The gxr tool against GeoConvert (geographiclib-tools) and cs2cs (proj-bin)
# on the same points, geodetic to UTM on WGS 84, run alternately in several
# rounds so that a drifting machine weighs on all three alike; prints each
# round's times and the median ratios.
#   usage: convert_tools.sh GXR [POINTS] [ROUNDS]
set -eu
gxr=$1 points=${2:-1000000} rounds=${3:-5}
for tool in GeoConvert cs2cs; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install geographiclib-tools proj-bin)" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/gxr-tools.XXXXXX")
trap 'rm -rf "$work"' EXIT
export USER_DATA="$work" GXR_DATA_DIR="${GXR_DATA_DIR:-/usr/share/geotranz/data}"

# Points of UTM zone 18 north, so that cs2cs, which takes one zone, converts
# the same points the others place in their own zones; a fixed seed.
awk -v n="$points" 'BEGIN { srand(25); for (i = 0; i < n; i++) printf "%.9f %.9f\n", 84 * rand(), -78 + 6 * rand() }' >"$work/points"

seconds() { # the wall time of a command reading the points, in seconds
  start=$(date +%s.%N)
  "$@" <"$work/points" >"$work/out" 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' 
}

: >"$work/times"
i=0
while [ "$i" -lt "$rounds" ]; do
  g=$(seconds "$gxr" convert -t UT -l 3)
  c=$(seconds GeoConvert -u -p 3)
  p=$(seconds cs2cs -r -f %.3f +proj=longlat +datum=WGS84 +to +proj=utm +zone=18 +datum=WGS84)
  printf 'round %d: gxr %.2f s, GeoConvert %.2f s, cs2cs %.2f s\n' "$((i + 1))" "$g" "$c" "$p"
  echo "$g $c $p" >>"$work/times"
  i=$((i + 1))
done
# Median of the rounds' ratios.
awk '{ print $1 / $2 }' "$work/times" | sort -n | awk '{ r[NR] = $1 } END { printf "gxr / GeoConvert: median %.2f\n", r[int((NR + 1) / 2)] }'
awk '{ print $1 / $3 }' "$work/times" | sort -n | awk '{ r[NR] = $1 } END { printf "gxr / cs2cs: median %.2f\n", r[int((NR + 1) / 2)] }'

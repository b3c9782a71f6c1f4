#!/usr/bin/env bash
# Runs marlin-headless with --vsync for a few seconds and reports the pictures drawn
# per wall-clock second (62.5 is the console's pace: four 4 ms windows a picture)
# and the share of one CPU core the paced run used.
#
# Usage: bench/measure_vsync.sh [ROM] [SECONDS]
#   ROM      defaults to a 32 KiB ROM that spins on JR -2, made on the spot
#   SECONDS  about how long to run, default 4
# The program is taken from $MARLIN_HEADLESS, else from the build folder (scripts/build_dirs.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/build_dirs.sh"
program="${MARLIN_HEADLESS:-$build/headless/marlin-headless}"
seconds="${2:-4}"
[ -x "$program" ] || { echo "measure_vsync: no program at $program (build it, or set MARLIN_HEADLESS)" >&2; exit 2; }
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "measure_vsync: SECONDS must be a positive whole number" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rom="${1:-}"
if [ -z "$rom" ]; then
  rom="$work/spin.gb"
  head -c 32768 /dev/zero > "$rom"
  printf '\x18\xfe' | dd of="$rom" bs=1 seek=256 conv=notrunc status=none
fi

# The first picture is drawn at once, each further one after four paced windows.
frames=$(( seconds * 125 / 2 + 1 ))
TIMEFORMAT='%R %U %S'
read -r wall user system < <( { time "$program" --vsync --quiet --frames "$frames" "$rom" >/dev/null; } 2>&1 )

awk -v frames="$frames" -v wall="$wall" -v user="$user" -v sys="$system" 'BEGIN {
  printf "pictures:          %d in %.2f s of wall time\n", frames, wall
  printf "pictures / second: %.2f (the console: 62.5)\n", (frames - 1) / wall
  printf "CPU time:          %.3f s user + %.3f s system = %.1f%% of one core\n", user, sys, 100 * (user + sys) / wall
}'

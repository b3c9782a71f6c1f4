#!/usr/bin/env bash
# Makes the icon's PNG sizes from marlin.svg, for desktops that do not draw SVG icons.
# Run it again after changing marlin.svg and commit the PNGs with it.
#   dist/icons/make_icons.sh
# Needs rsvg-convert (Debian package librsvg2-bin, installed by ./run and ./test).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v rsvg-convert >/dev/null; then
  echo "make_icons.sh: rsvg-convert is missing; install the Debian package librsvg2-bin" >&2
  exit 1
fi
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "$here/marlin-$size.png" "$here/marlin.svg"
done

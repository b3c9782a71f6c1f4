#!/usr/bin/env bash
# Makes the README's pictures in docs/ from the desktop program's own windows: the
# main window running the demo ROM, the console with the header report, and the CPU
# register, memory and tile viewers. Run it again whenever the windows change.
#   scripts/screenshots.sh
# Installs what is missing and builds what it needs in build/ (MARLIN_BUILD_DIR
# chooses another build directory). The windows are drawn off screen at a display
# scale of 2, so the pictures are sharp on high-resolution screens.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/build_dirs.sh"
source "$here/scripts/packages.sh"
install_missing_packages

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target marlin_screenshots demo_rom

# The offscreen platform says for every window raised that it cannot raise windows.
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$build/dist/marlin_screenshots" "$build/demo/demo.gb" "$here/docs" \
  2> >(grep -v "This plugin does not support" >&2)

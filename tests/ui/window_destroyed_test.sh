#!/usr/bin/env bash
# The desktop program on a real X server, its main window destroyed from outside as a
# window manager's "kill window" or `xdotool windowclose` does: the program must end
# as when the window is closed, idle and while a ROM runs.
#   window_destroyed_test.sh MARLIN DEMO_ROM
# Exits 77 (skipped) when there is no xvfb-run to start an X server with.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [[ ${1:-} != --inside ]]; then
  command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed, so there is no X server to test on"; exit 77; }
  command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/packages.sh lists it)"
  exec timeout 100 xvfb-run -a -s "-screen 0 640x480x24" "$0" --inside "$@"
fi

marlin=$2 demo=$3
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb

for rom in "" "$demo"; do
  what=${rom:+running the demo}
  what=${what:-idle}
  "$marlin" ${rom:+"$rom"} >"$work/out" 2>&1 &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) ||
    fail "$what: the main window did not appear: $(cat "$work/out")"
  xdotool windowclose "$window"
  # Closing takes a few milliseconds; ten seconds allow for a loaded machine.
  for ((tenths = 0; tenths < 100; tenths++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$what: still running 10 s after its main window was destroyed"
  fi
  status=0
  wait "$pid" || status=$?
  pid=
  [[ $status -eq 0 ]] || fail "$what: ended with status $status: $(cat "$work/out")"
  echo "$what: ended with status 0"
done

#!/usr/bin/env bash
# Long runs: does memory stay flat, and does the sanitizer build stay silent, when
# ROMs run for many minutes?
#
# Two ROMs, the demo and bench/long_run_stores.asm (stores to every address, the
# stack anywhere), each run
#   - in the desktop program, paced (Vsync on, as it starts), on a virtual X display;
#   - in marlin-headless, unthrottled;
# for MINUTES minutes (default 10), reporting peak and current RSS after 1 minute and
# at the end. Then the sanitizer build runs the same four for SANITIZER_MINUTES
# (default 1) and any report of AddressSanitizer, LeakSanitizer or
# UndefinedBehaviorSanitizer is shown and fails the script.
#
# Usage: bench/long_run.sh [MINUTES [SANITIZER_MINUTES]]
# Needs build/ (Release) and build-asan/ (MARLIN_SANITIZE) built, as ./test leaves
# them (MARLIN_BUILD_DIR moves both, see scripts/build_dirs.sh), and Xvfb. The two desktop runs go side by side (paced, they need little CPU);
# the unthrottled ones one after another, at low priority.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-10}"
sanitizer_minutes="${2:-1}"
for value in "$minutes" "$sanitizer_minutes"; do
  [[ "$value" =~ ^[1-9][0-9]*$ ]] || { echo "long_run: minutes must be positive whole numbers" >&2; exit 2; }
done
source "$here/scripts/build_dirs.sh"
release="$build"
sanitized="$asan_build"
for program in "$release"/ui/marlin "$release"/headless/marlin-headless "$release"/demo/make_demo_rom \
               "$release"/demo/demo.gb "$sanitized"/ui/marlin "$sanitized"/headless/marlin-headless; do
  [ -e "$program" ] || { echo "long_run: $program is missing; run ./test first" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "long_run: Xvfb is missing (apt-get install xvfb)" >&2; exit 2; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$release/demo/make_demo_rom" "$here/bench/long_run_stores.asm" "$work/stores.gb"
cp "$release/demo/demo.gb" "$work/demo.gb"
roms=(demo.gb stores.gb)

# A display of our own, on the first free number from 90.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
source "$here/scripts/sanitizer_env.sh"

kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$2/status" 2>/dev/null || true; }
mib() { awk -v k="${1:-0}" 'BEGIN { printf "%6.1f", k / 1024 }'; }

# measure LABEL SECONDS STOP_SIGNAL COMMAND...: runs COMMAND, samples its memory
# after 60 s and at the end, stops it with STOP_SIGNAL and prints one line.
measure() {
  local label="$1" seconds="$2" signal="$3"
  shift 3
  nice -n 10 "$@" >"$work/$label.out" 2>"$work/$label.err" &
  local pid=$! early="" early_peak="" late="" late_peak="" status=0
  if [ "$seconds" -gt 60 ]; then
    sleep 60
    early="$(kib VmRSS "$pid")" early_peak="$(kib VmHWM "$pid")"
    sleep $(( seconds - 60 ))
  else
    sleep "$seconds"
  fi
  late="$(kib VmRSS "$pid")" late_peak="$(kib VmHWM "$pid")"
  kill "-$signal" "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  if [ -z "$late" ]; then
    printf '%-34s ended early, exit status %d\n' "$label" "$status"
  elif [ -n "$early" ]; then
    printf '%-34s peak RSS %s MiB at 1 min, %s MiB at %d min; RSS %s -> %s MiB\n' "$label" "$(mib "$early_peak")" \
      "$(mib "$late_peak")" "$(( seconds / 60 ))" "$(mib "$early")" "$(mib "$late")"
  else
    printf '%-34s peak RSS %s MiB at %d s\n' "$label" "$(mib "$late_peak")" "$seconds"
  fi
}

# The desktop program on every ROM at once, paced: label prefix, build, seconds.
desktop_runs() {
  local jobs=() rom
  for rom in "${roms[@]}"; do
    measure "${1}desktop paced, $rom" "$3" TERM "$2/ui/marlin" "$work/$rom" &
    jobs+=($!)
  done
  wait "${jobs[@]}"   # not a bare wait: the X server is a child too
}

seconds=$(( minutes * 60 ))
echo "== $minutes min, Release build"
desktop_runs "" "$release" "$seconds"
for rom in "${roms[@]}"; do
  measure "headless unthrottled, $rom" "$seconds" INT \
    "$release/headless/marlin-headless" --quiet --state "$work/state-$rom.json" "$work/$rom"
  awk -v s="$seconds" 'match($0, /"instructions":[0-9]+/) {
    n = substr($0, RSTART + 15, RLENGTH - 15); printf "%-34s %.1f million instructions a second\n", "", n / s / 1e6 }' \
    "$work/state-$rom.json"
done

seconds=$(( sanitizer_minutes * 60 ))
echo "== $sanitizer_minutes min, sanitizer build"
desktop_runs "sanitizer " "$sanitized" "$seconds"
for rom in "${roms[@]}"; do
  # Interrupted, it ends normally, so LeakSanitizer gets to look at the heap too.
  measure "sanitizer headless, $rom" "$seconds" INT "$sanitized/headless/marlin-headless" --quiet "$work/$rom"
done

findings=0
for log in "$work"/sanitizer*.err; do
  if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: " "$log"; then
    findings=1
    echo "== $(basename "$log" .err):" >&2
    cat "$log" >&2
  fi
done
[ "$findings" -eq 0 ] && echo "sanitizer build: no findings"
exit "$findings"

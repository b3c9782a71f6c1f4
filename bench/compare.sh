#!/usr/bin/env bash
# Compares this tree with an earlier commit on this machine, in one run: first that
# both behave byte for byte alike, then how fast each is.
#
# Usage: bench/compare.sh BASE [ROUNDS]
#   BASE    a commit; it is built in a worktree of its own (reused when present)
#           under $MARLIN_COMPARE_DIR, default /tmp/marlin-compare
#   ROUNDS  timing rounds, default 5
#
# Exactness. Both builds of marlin-headless run the same ROM files: the demo, the
# benchmarks' programs (the everyday mix, a spin, the CPU-bound store loop, the long
# run's stores) and the fuzzer's seed corpus. For each ROM the instruction traces
# of the first $MARLIN_COMPARE_TRACE instructions (default 2,000,000) must be the
# same bytes, and so must the state, console and screenshot files after
# --instructions runs of several lengths and after --frames runs. The --frames
# states are compared with their "running" field masked: since the run loop became
# resumable a run that ends at a frame limit leaves the machine running (1) where
# older builds cleared the flag (0). Any difference fails the script.
#
# Speed. The two builds take turns (A B, then B A, ...) so that the machine's
# background load falls on both alike; each figure is the median of the rounds and
# the ratio says how many times better this tree is (above 1: faster, or less CPU).
# Only ratios from one run mean anything on a shared machine.
#   run_loop_bench     passes per second of the whole run loop, two programs
#   cpu_bench          instructions per second of the interpreter alone
#   headless           CPU time of marlin-headless --quiet --instructions 200000000
#                      on the CPU-bound ROM
#   headless --trace   CPU time of 20,000,000 traced instructions written to /dev/null
#   desktop Vsync off  instructions per second of the desktop program (gui_pacing)
#   desktop Vsync on   CPU share of the paced desktop program (gui_pacing)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 1 ] || { echo "usage: bench/compare.sh BASE [ROUNDS]" >&2; exit 2; }
rounds="${2:-5}"
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "compare: ROUNDS must be a positive whole number" >&2; exit 2; }
trace_instructions="${MARLIN_COMPARE_TRACE:-2000000}"
gui_seconds="${MARLIN_COMPARE_GUI_SECONDS:-2}"
base_sha="$(git -C "$here" rev-parse --verify "$1^{commit}")" || { echo "compare: no commit $1" >&2; exit 2; }
base_tree="${MARLIN_COMPARE_DIR:-/tmp/marlin-compare}/${base_sha:0:12}"
case "$base_tree/" in "$here"/*) echo "compare: the base worktree must lie outside this tree" >&2; exit 2 ;; esac

targets=(marlin-headless run_loop_bench cpu_bench gui_pacing make_demo_rom)

# ---- the two builds ----------------------------------------------------------------
if [ ! -e "$base_tree/.git" ]; then
  mkdir -p "$(dirname "$base_tree")"
  git -C "$here" worktree add --quiet --detach "$base_tree" "$base_sha"
fi
[ "$(git -C "$base_tree" rev-parse HEAD)" = "$base_sha" ] || { echo "compare: $base_tree is not at $base_sha" >&2; exit 2; }
source "$here/scripts/build_dirs.sh"   # this tree's build folder: $build
build_tree() {   # build_tree SOURCE BUILD_DIR: a Release build of the programs compared here
  [ -f "$2/CMakeCache.txt" ] || cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLIN_TESTS=OFF >/dev/null
  cmake --build "$2" -j2 --target "${targets[@]}" >/dev/null
}
echo "compare: building $base_sha in $base_tree/build and this tree in $build"
build_tree "$base_tree" "$base_tree/build"
build_tree "$here" "$build"
declare -A dir=([base]="$base_tree/build" [this]="$build")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# ---- the ROMs, made once with this tree's assembler so that both builds run the same files
roms=()
assemble() {   # assemble NAME SOURCE
  "$build/demo/make_demo_rom" "$2" "$work/$1.gb"
  roms+=("$work/$1.gb")
}
cp "$build/demo/demo.gb" "$work/demo.gb"
roms+=("$work/demo.gb")
assemble cpu_bound "$here/bench/cpu_bound.asm"
assemble stores "$here/bench/long_run_stores.asm"
# The run loop benchmark's two programs, behind a header: the everyday mix, which
# lives in bench_support.h as a raw string, and the spin.
header='org $0100\nnop\njp start\norg $0150\nstart:\n'
{ printf "$header"; awk '/kEverydayMix = R"\(/ { on = 1; next } on && /^\)";/ { exit } on' "$here/bench/bench_support.h"; } \
  >"$work/mix.asm"
assemble mix "$work/mix.asm"
printf "${header}spin: jr spin\n" >"$work/spin.asm"
assemble spin "$work/spin.asm"
for seed in "$here"/fuzz/corpus/rom/*; do roms+=("$seed"); done

# ---- exactness -----------------------------------------------------------------------
headless() {   # headless SIDE ARGS...: marlin-headless of one build, bounded in time
  timeout 600 "${dir[$1]}/headless/marlin-headless" "${@:2}"
}
differences=0
differ() { echo "  DIFFERENT: $*"; differences=$((differences + 1)); }
same() { [ ! -e "$1" ] && [ ! -e "$2" ] || cmp -s "$1" "$2"; }   # a file neither run wrote counts as the same
# The traces are compared as they are written, each through a pipe.
trace() { headless "$1" --quiet --instructions "$trace_instructions" --trace /dev/stdout "$2" 2>/dev/null; }

echo "compare: exactness on ${#roms[@]} ROMs"
for rom in "${roms[@]}"; do
  name="$(basename "$rom")"
  cmp <(trace base "$rom") <(trace this "$rom") >"$work/cmp.out" 2>&1 || differ "$name: trace: $(head -1 "$work/cmp.out")"

  for run in "--instructions 1" "--instructions 70001" "--instructions 3000000" "--frames 1" "--frames 45"; do
    for side in base this; do
      status=0
      rm -f "$work/state.$side" "$work/console.$side" "$work/picture.$side"
      # shellcheck disable=SC2086 # the run is two words
      headless "$side" --quiet $run --state "$work/state.$side" --console "$work/console.$side" \
        --screenshot "$work/picture.$side" "$rom" >/dev/null 2>&1 || status=$?
      echo "$status" >"$work/status.$side"
      if [[ "$run" == --frames* ]]; then sed -i 's/"running":[01]/"running":masked/' "$work/state.$side"; fi
    done
    for file in status state console picture; do
      same "$work/$file.base" "$work/$file.this" || differ "$name: $run: $file"
    done
  done
done
if [ "$differences" -eq 0 ]; then
  echo "  identical: traces, states, consoles, screenshots and exit statuses of every ROM"
fi

# ---- speed ---------------------------------------------------------------------------
cpu_seconds() {   # cpu_seconds COMMAND...: user + system seconds of the command
  local TIMEFORMAT='%U %S' times
  times="$( { time "$@" >/dev/null 2>&1; } 2>&1 )"
  awk '{ printf "%.3f\n", $1 + $2 }' <<<"$times"
}
bench_rate() {   # bench_rate PROGRAM FILTER: items per second, in millions
  "$1" --benchmark_filter="$2" --benchmark_min_time=1 --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "items_per_second") c = i; next }
             { printf "%.2f\n", $c / 1e6 }'
}
measure() {   # measure SIDE: one line of figures, in the order of `figures`
  local d="${dir[$1]}" gui
  gui="$(QT_QPA_PLATFORM=offscreen timeout 300 "$d/bench/gui_pacing" --seconds "$gui_seconds" 2>/dev/null)"
  echo "$(bench_rate "$d/bench/run_loop_bench" BM_RunLoopMix)" \
       "$(bench_rate "$d/bench/run_loop_bench" BM_RunLoopSpin)" \
       "$(bench_rate "$d/bench/cpu_bench" BM_StepInstructionMix)" \
       "$(cpu_seconds headless "$1" --quiet --instructions 200000000 "$work/cpu_bound.gb")" \
       "$(cpu_seconds headless "$1" --quiet --instructions 20000000 --trace /dev/null "$work/cpu_bound.gb")" \
       "$(awk '/^Vsync off:/ { getline; print $1; exit }' <<<"$gui")" \
       "$(awk '/^Vsync on:/ { getline; getline; sub(/%/, "", $5); print $5; exit }' <<<"$gui")"
}
figures=("run_loop_bench mix, M passes/s" "run_loop_bench spin, M passes/s" "cpu_bench, M instructions/s"
         "headless 200M, CPU s" "headless --trace 20M, CPU s" "desktop Vsync off, M instr/s"
         "desktop Vsync on, CPU %")
higher_is_better=(1 1 1 0 0 1 0)

echo "compare: $rounds rounds, taking turns"
for round in $(seq "$rounds"); do
  order=(base this)
  [ $((round % 2)) -eq 0 ] && order=(this base)
  for side in "${order[@]}"; do
    measure "$side" >>"$work/figures.$side"
    echo "  round $round, $side: $(tail -1 "$work/figures.$side")"
  done
done

median() {   # median COLUMN FILE
  awk -v c="$1" '{ print $c }' "$2" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "nan"; exit }
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo
printf '%-34s %12s %12s %8s\n' "figure (median of $rounds)" "${base_sha:0:7}" "this tree" "ratio"
for i in "${!figures[@]}"; do
  b="$(median $((i + 1)) "$work/figures.base")"
  t="$(median $((i + 1)) "$work/figures.this")"
  ratio="$(awk -v b="$b" -v t="$t" -v up="${higher_is_better[$i]}" 'BEGIN {
    if (b <= 0 || t <= 0) print "n/a"; else printf "%.2fx\n", up ? t / b : b / t }')"
  printf '%-34s %12s %12s %8s\n' "${figures[$i]}" "$b" "$t" "$ratio"
done
echo "(ratio above 1: this tree is faster or uses less CPU)"
[ "$differences" -eq 0 ] || { echo "compare: $differences differences in behaviour" >&2; exit 1; }

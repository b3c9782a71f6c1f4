#!/usr/bin/env bash
# Builds the fuzzers with clang (build-fuzz/, see build_dirs.sh) and runs each for SECONDS seconds,
# default 300, starting from the checked-in corpus in fuzz/corpus/.
#
# Usage: scripts/fuzz.sh [SECONDS]
#
# New inputs that reach new code go to build-fuzz/corpus/NAME/, never into the
# checked-in corpus. An input that crashes a fuzzer is saved as
# build-fuzz/crashes/NAME/crash-... and the script fails. To keep it as a
# regression test, copy it into fuzz/corpus/NAME/: the hardening tests replay every
# file there (tests/hardening/rom_corpus_test.cpp, console_corpus_test.cpp).
# Reproduce one with:  build-fuzz/NAME_fuzzer FILE
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-300}"
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: SECONDS must be a positive whole number" >&2; exit 2; }
source "$here/scripts/sanitizer_env.sh"
source "$here/scripts/build_dirs.sh"

cmake -S "$here/fuzz" -B "$fuzz_build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$fuzz_build" --target rom_fuzzer console_fuzzer

# NAME  longest input  (a ROM is read up to 32 KiB; key sequences need not be long)
fuzzers=("rom 33000" "console 256")
status=0
for entry in "${fuzzers[@]}"; do
  read -r name max_len <<<"$entry"
  work="$fuzz_build/corpus/$name"
  crashes="$fuzz_build/crashes/$name"
  mkdir -p "$work" "$crashes"
  echo "== ${name}_fuzzer for $seconds s"
  # libFuzzer prints a line for every new input; the summary at the end is what counts.
  if ! "$fuzz_build/${name}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$crashes/" \
      "$work" "$here/fuzz/corpus/$name" > "$crashes/last-run.log" 2>&1; then
    status=1
    echo "${name}_fuzzer found a crash; its input is in $crashes/ and the report in $crashes/last-run.log:" >&2
    grep -E "ERROR|SUMMARY|runtime error|console:|Test unit written" "$crashes/last-run.log" >&2 || tail -20 "$crashes/last-run.log" >&2
    continue
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^Done" "$crashes/last-run.log" || true
done
exit "$status"

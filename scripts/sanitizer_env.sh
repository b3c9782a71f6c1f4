# Settings for programs built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/, build-fuzz/): every finding is reported with its stack and fails the
# run. Sourced by ./test, scripts/fuzz.sh and bench/long_run.sh.
marlin_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# No strict_string_checks: libxkbcommon-x11 passes strndup a count longer than
# what is left of the X server's reply; strndup stops at the name's terminating
# NUL, but that check counts the whole count as read.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1"
# Leaks that belong to Qt and fontconfig, not to Marlin: see the file.
export LSAN_OPTIONS="suppressions=$marlin_root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
unset marlin_root

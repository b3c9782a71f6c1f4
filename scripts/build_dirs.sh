# Where the scripts build, one variable for all of them. Sourced by ./run, ./test,
# the scripts and the benchmark scripts after they set `here` to the repository.
#   MARLIN_BUILD_DIR  the Release build (default build/); the sanitizer and fuzzing
#                     builds sit beside it with -asan and -fuzz appended.
build="${MARLIN_BUILD_DIR:-$here/build}"
asan_build="$build-asan"
fuzz_build="$build-fuzz"

#!/usr/bin/env bash
# Sets up, then builds and runs every test: the normal build, a build
# under AddressSanitizer and UBSan, and one under ThreadSanitizer (plots
# run on worker threads beside the window's).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

# Warnings fail our own checks; a user's build only reports them.
checks=(-DQUARVEL_WERROR=ON)
# A build that registers no test fails instead of passing empty.
run_tests() { ctest --no-tests=error --output-on-failure --parallel "$jobs" "$@"; }

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_BUILD_BENCH=ON "${checks[@]}"
cmake --build build --parallel "$jobs"
run_tests --test-dir build

# The exact configuration scripts/run.sh builds (Release, -O3), with its
# tests: what a user's compiler sees at that level is checked here too.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release "${checks[@]}"
cmake --build build-release --parallel "$jobs"
run_tests --test-dir build-release -LE "e2e|slow"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_SANITIZE=ON "${checks[@]}"
cmake --build build-sanitize --parallel "$jobs"
# The sanitizer builds are many times slower: the navigation property test
# plays fewer sequences there (every one in the normal build).
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 QUARVEL_NAVIGATION_SEQUENCES=300 \
    run_tests --test-dir build-sanitize -LE slow

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_TSAN=ON "${checks[@]}"
cmake --build build-tsan --parallel "$jobs"
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1" QUARVEL_NAVIGATION_SEQUENCES=300 \
    run_tests --test-dir build-tsan -LE "slow|e2e|install"

# The fuzz targets, about 30 s each (clang and libFuzzer, no Qt).
scripts/fuzz.sh 30

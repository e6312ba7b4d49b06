#!/usr/bin/env bash
# Sets up everything and runs all the tests: the g++ build with every unit
# and end-to-end test, the clang build, the sanitizer build's unit tests and
# a short fuzzing run. Warnings are errors throughout.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test

jobs=$(nproc)
step() { printf '\n=== %s\n' "$*"; }

step "g++: build, unit and end-to-end tests"
cmake -S . -B build/gcc -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_WERROR=ON \
  -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build/gcc -j "$jobs"
ctest --test-dir build/gcc --output-on-failure -j "$jobs"

step "Debian package: build, install into a throw-away root, lintian"
bash tests/package/package_test.sh

step "clang: build (benchmarks included, not run) and unit tests"
cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DTARVO_BENCHMARKS=ON >/dev/null
cmake --build build/clang -j "$jobs"
ctest --test-dir build/clang --output-on-failure -j "$jobs" -L unit

step "AddressSanitizer and UndefinedBehaviorSanitizer: unit tests, fuzzing"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVO_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DTARVO_SANITIZE=ON -DTARVO_FUZZ=ON >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs" -L "unit|fuzz"

step "DOS: TARVO.COM and its DOSBox tests"
bash scripts/dos.sh

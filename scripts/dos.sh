#!/usr/bin/env bash
# Builds TARVO.COM, the program for a real PC under DOS, from the same core
# as the Linux program, and tests it in DOSBox. Installs what it needs
# (Debian packages) when it is missing. The builds are the CMake presets
# dos (clang++: build/dos/TARVO.COM, with the DOSBox tests' programs) and
# dos-g++ (the second check: build/dos-g++/TARVO.COM); each checks the
# program's size and the core rules as it builds.
# --build-only stops after the builds.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${TARVO_JOBS:-$(nproc)}
step() { printf '\n=== %s\n' "$*"; }

bash scripts/setup.sh dos

for preset in dos-g++ dos; do
  step "$preset: TARVO.COM"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "build/$preset/TARVO.COM: $(stat -c %s "build/$preset/TARVO.COM") bytes"
done

[[ ${1:-} == --build-only ]] && exit 0

step "the simulated host's banner, for the comparison"
cmake --preset gcc >/dev/null
cmake --build --preset sim-screen -j "$jobs"
build/gcc/programs/dos/tests/tarvo_sim_screen build/dos/sim_banner.bin

step "DOSBox tests"
bash programs/dos/tests/run_tests.sh build/dos build/dos/sim_banner.bin

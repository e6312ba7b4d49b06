#!/usr/bin/env bash
# Sets up everything, builds Tarvo and runs it in this terminal. Arguments
# go to tarvo (for example /43).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=OFF >/dev/null
cmake --build build/release --target tarvo
exec build/release/programs/tarvo/tarvo "$@"

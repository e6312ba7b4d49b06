#!/usr/bin/env bash
# Sets up everything, builds Tarvo and runs it in this terminal. Arguments
# go to tarvo (for example /43).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=OFF >/dev/null
cmake --build build --target tarvo
exec build/console/terminal/tarvo "$@"

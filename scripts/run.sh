#!/usr/bin/env bash
# Sets up everything, builds Tarvo (the preset release: build/release) and
# runs it in this terminal. Arguments go to tarvo (for example /43).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
cmake --preset release >/dev/null
cmake --build --preset release --target tarvo
exec build/release/programs/tarvo/tarvo "$@"

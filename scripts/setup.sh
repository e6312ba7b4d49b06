#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tarvo
# need, when they are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libncurses-dev            # terminfo (libtinfo) for the terminal, ncurses panels for a benchmark
  libgtest-dev libgmock-dev # unit tests
  libbenchmark-dev          # benchmarks
  clang libclang-rt-14-dev  # the clang build, sanitizers and the fuzz target
  tmux faketime             # end-to-end tests
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

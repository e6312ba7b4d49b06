#!/usr/bin/env bash
# The release's source tarball builds and passes the unit tests on its own:
# unpacked into a new folder outside any repository, built with the README's
# commands (the test build, preset gcc), and its unit tests run.
# Usage: source_test.sh [DIST]   (DIST: build/release-test/dist, which
# reproducible_test.sh leaves)
set -euo pipefail
cd "$(dirname "$0")/../.."
dist=${1:-build/release-test/dist}
jobs=${TARVO_JOBS:-$(nproc)}

version=$(cmake -P cmake/TarvoVersion.cmake)
tarball=$(realpath "$dist/tarvo-$version.tar.gz")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tar -xzf "$tarball" -C "$tmp"
cd "$tmp/tarvo-$version"
echo "unpacked in $PWD: $(find . -type f | wc -l) files"
if git rev-parse --git-dir >/dev/null 2>&1; then
  echo "the unpacked source lies inside a git repository"
  exit 1
fi

cmake --preset gcc
cmake --build --preset gcc -j "$jobs"
ctest --preset gcc -L unit -j "$jobs"

#!/usr/bin/env bash
# The release's source tarball stands alone: unpacked into a new folder
# outside any repository, it builds with the README's commands (the test
# build, preset gcc) and passes its unit tests, and its scripts/release.sh
# makes the same release, byte for byte, as the one it came from (its
# RELEASE-STAMP carries the commit); with a file changed it refuses,
# naming the file, and leaves the last release in dist/ as it was.
# Usage: source_test.sh [DIST]   (DIST: build/release-test/dist, which
# reproducible_test.sh leaves)
set -euo pipefail
cd "$(dirname "$0")/../.."
dist=$(realpath "${1:-build/release-test/dist}")
jobs=${TARVO_JOBS:-$(nproc)}

source tests/checks.sh

version=$(cmake -P cmake/TarvoVersion.cmake)
tarball=$dist/tarvo-$version.tar.gz
# The web page's floppy, for the releases made away from the project's folder.
FREEDOS_IMAGE=$(realpath -m "${FREEDOS_IMAGE:-../shared/freedos/freedos-boot-1440k.img}")
export FREEDOS_IMAGE

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tar -xzf "$tarball" -C "$tmp"
cd "$tmp/tarvo-$version"
echo "unpacked in $PWD: $(find . -type f | wc -l) files"
if git rev-parse --git-dir >/dev/null 2>&1; then
  echo "FAIL: the unpacked source lies inside a git repository"
  exit 1
fi
check "the tarball carries RELEASE-STAMP, with the commit of its pax header" \
  test "$(sed -n 's/^commit //p' RELEASE-STAMP | head -n 1)" = "$(gzip -dc "$tarball" | git get-tar-commit-id)"

# A changed file: release.sh refuses before it builds anything, and the
# last good release in dist/ stays as it was.
cp -a . "$tmp/changed"
echo "a change" >>"$tmp/changed/README.md"
cp -a "$dist" "$tmp/changed/dist"
if (cd "$tmp/changed" && TARVO_JOBS=$jobs bash scripts/release.sh) >"$tmp/changed.log" 2>&1; then
  fail "release.sh made a release of a changed tarball"
else
  check "release.sh refuses a changed tarball, naming README.md" \
    grep -q 'changed: README.md' "$tmp/changed.log"
fi
check "a refused release leaves dist/ as it was" diff -r "$dist" "$tmp/changed/dist"
rm -rf "$tmp/changed"

cmake --preset gcc
cmake --build --preset gcc -j "$jobs"
ctest --preset gcc -L unit -j "$jobs"

# The release made here, with no git history: the same files.
if TARVO_JOBS=$jobs bash scripts/release.sh >"$tmp/release.log" 2>&1; then
  echo "ok: release.sh ran in the unpacked tarball"
else
  fail "release.sh in the unpacked tarball"
  tail -n 30 "$tmp/release.log"
fi
for file in $(cd "$dist" && ls); do
  check "$file of the tarball's release is the same, byte for byte" cmp -s "$dist/$file" "dist/$file"
done
check "the tarball's release holds no other file" \
  test "$(ls dist)" = "$(ls "$dist")"

if ((failures)); then
  echo "source test: $failures check(s) failed"
  exit 1
fi
echo "source test: all checks passed"

#!/usr/bin/env bash
# Makes a release of the last commit in dist/:
#   tarvo_<version>-1_<arch>.deb  the Debian package (preset release)
#   tarvo-<version>-dos.zip       TARVO.COM (preset dos, clang++), TARVO.TXT,
#                                 LICENSE.TXT and APPINFO/TARVO.LSM
#   tarvo-<version>.tar.gz        the source (git archive)
#   SHA256SUMS                    the sums of the three
# The packages are built from the source tarball, unpacked in build/dist, so
# that they hold exactly what it holds: changes not committed are in none of
# them. The version is the project's (cmake/TarvoVersion.cmake reads it),
# and every time stamp is the last commit's (SOURCE_DATE_EPOCH), so two runs
# on the same commit give the same bytes, wherever and whenever they run.
# Arguments go to both builds' cmake, for example the package settings:
#   bash scripts/release.sh -DTARVO_PACKAGE_MAINTAINER="Ann Example <ann@example.com>" \
#     -DTARVO_PACKAGE_HOMEPAGE=https://example.com/tarvo
# Installs what it needs (scripts/setup.sh release). TARVO_JOBS sets the
# number of parallel jobs (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${TARVO_JOBS:-$(nproc)}
step() { printf '\n=== %s\n' "$*"; }

bash scripts/setup.sh release

# Nothing of the caller's environment may reach the files: the time zone
# (zip's times are local), the locale, the permissions of new files.
export TZ=UTC LC_ALL=C.UTF-8
umask 022

version=$(cmake -P cmake/TarvoVersion.cmake)
commit=$(git rev-parse --verify HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH
name=tarvo-$version
echo "release: $name of commit $commit, time stamps $(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T') UTC"
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "release: the work tree has changes that are not committed; they are not in the release"
fi

work=build/dist
rm -rf dist "$work"
mkdir -p dist "$work"

step "the source: $name.tar.gz"
# The entries' times are the commit's; the settings that could change the
# files' bytes or modes are fixed here, whatever the user's git config says.
git -c tar.umask=0022 -c core.autocrlf=false -c core.eol=lf \
  archive --format=tar --prefix="$name/" "$commit" | gzip -9n >"dist/$name.tar.gz"
tar -xzf "dist/$name.tar.gz" -C "$work"
src=$work/$name

step "the Debian package"
(
  cd "$src"
  cmake --preset release "$@"
  cmake --build --preset release -j "$jobs"
  cd build/release
  cpack -G DEB
)
debs=("$src"/build/release/tarvo_"$version"-*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  echo "release: cpack made no single tarvo_$version-*.deb" >&2
  exit 1
fi
deb=$(basename "${debs[0]}")
cp "${debs[0]}" dist/

step "the DOS zip"
(
  cd "$src"
  cmake --preset dos "$@"
  cmake --build --preset dos -j "$jobs" --target tarvo_dos_zip
)
cp "$src/build/dos/$name-dos.zip" dist/

step "SHA256SUMS"
(cd dist && sha256sum -- "$deb" "$name-dos.zip" "$name.tar.gz" >SHA256SUMS && cat SHA256SUMS)
echo "release: $(ls dist | wc -l) files in $PWD/dist"

#!/usr/bin/env bash
# Makes a release of the last commit in dist/:
#   tarvo_<version>-1_<arch>.deb  the Debian package (preset release)
#   TARVO.ZIP                     the FreeDOS package: BIN\TARVO.COM (preset
#                                 dos, clang++), DOC\TARVO\TARVO.TXT and
#                                 LICENSE.TXT, APPINFO\TARVO.LSM and
#                                 SOURCE\TARVO\SOURCES.ZIP
#   tarvo-<version>-windows-x86_64.zip
#                                 tarvo.exe (preset windows, mingw-w64),
#                                 README.TXT and LICENSE.TXT
#   tarvo-<version>-web.zip       the web page (scripts/web.sh): a static folder
#                                 tarvo-<version>-web/ for any web server,
#                                 TARVO.COM on a FreeDOS floppy in the PC
#                                 emulator v86, with its NOTICE.txt
#   tarvo-<version>.tar.gz        the source (git archive), with RELEASE-STAMP
#   SHA256SUMS                    the sums of the others
# The packages are built from the source tarball, unpacked in build/dist, so
# that they hold exactly what it holds: changes not committed are in none of
# them. The version is the project's (cmake/TarvoVersion.cmake reads it),
# and every time stamp is the last commit's (SOURCE_DATE_EPOCH), so two runs
# on the same commit give the same bytes, wherever and whenever they run.
#
# Run in an unpacked source tarball, it makes the same release, byte for
# byte, without git's history: the tarball's RELEASE-STAMP carries the
# commit, its time, its files and the commit object (see
# cmake/TarvoReleaseStamp.cmake). The files must be the commit's unchanged;
# git itself is still needed, to pack them as git archive does.
#
# Arguments go to both builds' cmake, for example the package settings:
#   bash scripts/release.sh -DTARVO_PACKAGE_MAINTAINER="Ann Example <ann@example.com>" \
#     -DTARVO_PACKAGE_HOMEPAGE=https://example.com/tarvo
# Without them the packages name placeholders under example.org, and the
# script ends with a warning that says so.
# The web page's floppy is a copy of FreeDOS's boot floppy: FREEDOS_IMAGE,
# or ../shared/freedos/freedos-boot-1440k.img beside the project's folder;
# without it there is no release.
# Installs what it needs (scripts/setup.sh release). TARVO_JOBS sets the
# number of parallel jobs (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${TARVO_JOBS:-$(nproc)}
step() { printf '\n=== %s\n' "$*"; }
die() { echo "release: $*" >&2; exit 1; }

bash scripts/setup.sh release

# Nothing of the caller's environment may reach the files: the time zone
# (zip's times are local), the locale, the permissions of new files.
export TZ=UTC LC_ALL=C.UTF-8
umask 022
# The settings that could change the tarball's bytes or modes are fixed,
# whatever the user's git config says.
archive=(git -c tar.umask=0022 -c core.autocrlf=false -c core.eol=lf
  -c core.attributesFile=/dev/null archive --format=tar)

version=$(cmake -P cmake/TarvoVersion.cmake)
name=tarvo-$version
export FREEDOS_IMAGE=${FREEDOS_IMAGE:-$PWD/../shared/freedos/freedos-boot-1440k.img}
[[ -f $FREEDOS_IMAGE ]] || die "no FreeDOS boot floppy at $FREEDOS_IMAGE for the web page
(../shared/freedos/README.md says where it comes from; FREEDOS_IMAGE names another)"
FREEDOS_IMAGE=$(realpath "$FREEDOS_IMAGE")
work=build/dist
# The files are made in $out and take dist/'s place only at the end: a
# release refused or failed on the way leaves the last good one in dist/.
out=$work/out
rm -rf "$work"
mkdir -p "$out"
stamp=$work/RELEASE-STAMP

# stamp_field NAME: a line "NAME value" of the stamp's head.
stamp_field() { sed -n "/^files:\$/q; s/^$1 //p" RELEASE-STAMP; }

if [[ -f RELEASE-STAMP ]]; then
  # An unpacked tarball: its files go into a repository of their own in
  # build/dist, where they must make the stamp's tree, and the stamp's
  # commit object must then have the stamp's id; git archive of that commit
  # is the tarball's first part, byte for byte.
  commit=$(stamp_field commit)
  SOURCE_DATE_EPOCH=$(stamp_field time)
  [[ $commit =~ ^[0-9a-f]{40}$ && $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] ||
    die "RELEASE-STAMP has no commit or time line: it is not one release.sh wrote"
  echo "release: $name of commit $commit (RELEASE-STAMP: not a git checkout)"
  git init -q --bare "$work/git"
  export GIT_DIR=$PWD/$work/git GIT_WORK_TREE=$PWD
  sed -n '/^files:$/,/^object:$/{/^files:$/d;/^object:$/d;p}' RELEASE-STAMP >"$work/files"
  cut -f2- "$work/files" | tr '\n' '\0' |
    git -c core.fileMode=true -c core.autocrlf=false -c core.bare=false \
      add -f --pathspec-from-file=- --pathspec-file-nul ||
    die "files that RELEASE-STAMP names are missing (above)"
  tree=$(git write-tree)
  sed '1,/^object:$/d' RELEASE-STAMP >"$work/object"
  if [[ "tree $tree" != "$(head -n 1 "$work/object")" ]]; then
    echo "release: these files are not those of commit $commit:" >&2
    git ls-files -s | awk '{print $1, "blob", $2 "\t" $4}' |
      { diff "$work/files" - || true; } | sed -n 's/^> [0-9]* blob [0-9a-f]*\t/  changed: /p' >&2
    die "a release is of a commit's files unchanged; make one from a git checkout"
  fi
  made=$(git hash-object -t commit -w "$work/object")
  [[ $made == "$commit" ]] || die "RELEASE-STAMP's commit object is not commit $commit"
  others=$(git -c core.bare=false status --porcelain --untracked-files=normal | sed -n 's/^?? //p')
  if [[ -n $others ]]; then
    echo "release: files that are not the commit's are not in the release: ${others//$'\n'/, }"
  fi
  cp RELEASE-STAMP "$stamp"
else
  # The checkout must be this folder's own, not one that merely holds it.
  [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$(pwd -P)" ]] &&
    git rev-parse --verify -q HEAD >/dev/null 2>&1 ||
    die "neither a git checkout nor an unpacked source tarball (no RELEASE-STAMP)"
  commit=$(git rev-parse --verify HEAD)
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
  echo "release: $name of commit $commit"
  if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
    echo "release: the work tree has changes that are not committed; they are not in the release"
  fi
  {
    echo "Tarvo's release stamp: the commit this source was packed from."
    echo "scripts/release.sh wrote it; run in this folder, it reads it to make"
    echo "the same release without git's history. Do not change it."
    echo "commit $commit"
    echo "time $SOURCE_DATE_EPOCH"
    echo "files:"
    git ls-tree -r --full-tree "$commit"
    echo "object:"
    git cat-file commit "$commit"
  } >"$stamp"
fi
export SOURCE_DATE_EPOCH
echo "release: time stamps $(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T') UTC"

step "the source: $name.tar.gz"
# The entries' times are the commit's, RELEASE-STAMP's too (the last entry).
"${archive[@]}" --prefix="$name/" --add-file="$stamp" "$commit" | gzip -9n >"$out/$name.tar.gz"
unset GIT_DIR GIT_WORK_TREE
tar -xzf "$out/$name.tar.gz" -C "$work"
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
  die "cpack made no single tarvo_$version-*.deb"
fi
deb=$(basename "${debs[0]}")
cp "${debs[0]}" "$out/"

step "the FreeDOS package: TARVO.ZIP"
(
  cd "$src"
  cmake --preset dos "$@"
  cmake --build --preset dos -j "$jobs" --target tarvo_dos_zip
)
cp "$src/build/dos/TARVO.ZIP" "$out/"

windows_zip=$name-windows-x86_64.zip
step "the Windows zip: $windows_zip"
(
  cd "$src"
  # The program alone: its tests (under wine) are the preset's own job.
  cmake --preset windows -DTARVO_TESTS=OFF "$@"
  cmake --build --preset windows -j "$jobs" --target tarvo_windows_zip
)
cp "$src/build/windows/$windows_zip" "$out/"

web_zip=$name-web.zip
step "the web page: $web_zip"
(cd "$src" && bash scripts/web.sh --build-only)
cp "$src/build/web/$web_zip" "$out/"
files=("$deb" TARVO.ZIP "$windows_zip" "$web_zip" "$name.tar.gz")

step "SHA256SUMS"
(cd "$out" && sha256sum -- "${files[@]}" >SHA256SUMS && cat SHA256SUMS)
# Every file is made: now they replace the last release.
rm -rf dist
mv "$out" dist
echo "release: $(ls dist | wc -l) files in $PWD/dist"

# The last word: whether the packages name someone to answer for them.
# example.org is a domain kept for examples; packages that name it are for
# trying out, not for others to install.
placeholders=()
for field in Maintainer Homepage; do
  value=$(dpkg-deb -f "dist/$deb" "$field")
  [[ $value != *example.org* ]] || placeholders+=("$field: $value")
done
if ((${#placeholders[@]})); then
  cat >&2 <<EOF

release: WARNING: this release is not for others. Its packages name
placeholders under example.org, a domain kept for examples, as the one who
answers for them:
$(printf '  %s\n' "${placeholders[@]}")
  (in the .deb's control data, changelog and copyright file, and in
  TARVO.ZIP's APPINFO\\TARVO.LSM). For a release others install, run
    bash scripts/release.sh -DTARVO_PACKAGE_MAINTAINER="Your Name <you@your.site>" \\
      -DTARVO_PACKAGE_HOMEPAGE=https://your.site/tarvo
EOF
fi

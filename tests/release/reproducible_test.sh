#!/usr/bin/env bash
# The release is reproducible: two fresh copies of the last commit in
# different folders each run scripts/release.sh, the second some minutes
# "later" (faketime), in another time zone and with another umask, and the
# two dist/ folders must hold the same bytes. The copies are clones of a
# git checkout, or, in an unpacked source tarball, copies of its files and
# RELEASE-STAMP. Also checks the files' names, sums, time stamps and dates,
# the warning about placeholders, and that no path of the machine that
# built them is in them. Leaves the first run's files in
# build/release-test/dist for the other release checks (dos_zip_test.sh,
# source_test.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
out=build/release-test
jobs=${TARVO_JOBS:-$(nproc)}

source tests/checks.sh

version=$(cmake -P cmake/TarvoVersion.cmake)
if [[ -f RELEASE-STAMP ]]; then
  stamp_field() { sed -n "/^files:\$/q; s/^$1 //p" RELEASE-STAMP; }
  commit=$(stamp_field commit) epoch=$(stamp_field time) from=tarball
elif git rev-parse --verify -q HEAD >/dev/null 2>&1; then
  commit=$(git rev-parse --verify HEAD) from=git
  epoch=$(git log -1 --format=%ct "$commit")
  if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
    echo "note: changes not committed are not in the release and not tested here"
  fi
else
  echo "skipped: neither a git checkout nor an unpacked source tarball (RELEASE-STAMP)"
  exit 77
fi
arch=$(dpkg --print-architecture)
deb=tarvo_${version}-1_${arch}.deb zip=TARVO.ZIP tarball=tarvo-${version}.tar.gz
windows=tarvo-${version}-windows-x86_64.zip
packages=("$deb" "$zip" "$windows" "$tarball")
echo "release of $commit, version $version, from the $from"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
one=$tmp/one/tarvo
two=$tmp/second/run/somewhere-else/tarvo

# copy_source DIR: the commit's files in DIR: a clone, or the tarball's
# files that RELEASE-STAMP names, with it.
copy_source() {
  if [[ $from == git ]]; then
    git clone -q --no-checkout "$repo" "$1" && git -C "$1" checkout -q --detach "$commit"
  else
    mkdir -p "$1" &&
      { sed -n '/^files:$/,/^object:$/{/:$/d;p}' RELEASE-STAMP | cut -f2-; echo RELEASE-STAMP; } |
      tr '\n' '\0' | xargs -0 cp --parents -p -t "$1"
  fi
}
# release DIR [COMMAND...]: the commit's files in DIR, and the release made
# there, run through COMMAND (env, faketime); its output in DIR.log.
release() {
  local dir=$1
  shift
  copy_source "$dir" &&
    (cd "$dir" && "$@" env TARVO_JOBS="$jobs" bash scripts/release.sh) >"$dir.log" 2>&1
}
shown_log() { echo "--- $1.log, the end:"; tail -n 30 "$1.log"; }

if release "$one"; then
  echo "ok: first release, in $one"
else
  fail "first release, in $one"
  shown_log "$one"
  exit 1
fi

# A later time, a time zone fourteen hours from UTC, files private by
# default: none of it may show.
later=()
if command -v faketime >/dev/null; then later=(faketime -f +17m); fi
if release "$two" "${later[@]}" env TZ=Pacific/Kiritimati bash -c 'umask 077 && exec "$@"' -; then
  echo "ok: second release (${later[*]:-at once}, TZ=Pacific/Kiritimati, umask 077), in $two"
else
  fail "second release, in $two"
  shown_log "$two"
  exit 1
fi

# --- The files

listing=$(cd "$one/dist" && ls -A)
check "dist/ holds ${packages[*]} and SHA256SUMS" \
  test "$listing" = "$(printf '%s\n' SHA256SUMS "${packages[@]}" | LC_ALL=C sort)"
check "SHA256SUMS names the ${#packages[@]} files" \
  test "$(awk '{print $2}' "$one/dist/SHA256SUMS" | LC_ALL=C sort)" = \
  "$(printf '%s\n' "${packages[@]}" | LC_ALL=C sort)"
check "sha256sum -c SHA256SUMS passes" \
  bash -c 'cd "$1" && sha256sum --quiet -c SHA256SUMS' - "$one/dist"
check "the package's version is the project's $version" \
  test "$(dpkg-deb -f "$one/dist/$deb" Version)" = "$version-1"

# --- The same bytes twice

if cmp -s "$one/dist/SHA256SUMS" "$two/dist/SHA256SUMS"; then
  echo "ok: the second release has the same SHA256SUMS"
else
  fail "the second release has other sums"
  diff "$one/dist/SHA256SUMS" "$two/dist/SHA256SUMS" || true
fi
for file in "${packages[@]}"; do
  if cmp -s "$one/dist/$file" "$two/dist/$file"; then
    echo "ok: $file is byte for byte the same in both releases"
  else
    fail "$file differs between the releases"
    if command -v diffoscope >/dev/null; then
      diffoscope --text - "$one/dist/$file" "$two/dist/$file" | head -n 80 || true
    else
      cmp -l "$one/dist/$file" "$two/dist/$file" | head -n 10 || true
    fi
  fi
done

# --- No path of the machine that built them, in any file of any package

unpacked=$tmp/unpacked
mkdir -p "$unpacked/deb" "$unpacked/zip" "$unpacked/src" "$unpacked/zip-source"
dpkg-deb -x "$one/dist/$deb" "$unpacked/deb"
unzip -q "$one/dist/$zip" -d "$unpacked/zip"
unzip -q "$unpacked/zip/SOURCE/TARVO/SOURCES.ZIP" -d "$unpacked/zip-source"
tar -xzf "$one/dist/$tarball" -C "$unpacked/src"
for path in "$tmp" "$repo"; do
  found=$(grep -rlaF -- "$path" "$unpacked" || true)
  check "no file of a package names $path${found:+: ${found//$'\n'/, }}" test -z "$found"
done
check "strings of TARVO.COM name no folder of the build" \
  test -z "$(strings -a "$unpacked/zip/BIN/TARVO.COM" | grep -F -e "$tmp" -e "$repo" -e /build/)"
check "strings of /usr/bin/tarvo name no folder of the build" \
  test -z "$(strings -a "$unpacked/deb/usr/bin/tarvo" | grep -F -e "$tmp" -e "$repo" -e /build/)"

# --- Every time stamp is the commit's

stamp=$(TZ=UTC date -d "@$epoch" '+%F %T')
times_of_tar() { TZ=UTC tar -tv --full-time | awk '{print $4, $5}' | sort -u; }
check "the tarball's entries are dated $stamp, the commit's time" \
  test "$(gzip -dc "$one/dist/$tarball" | times_of_tar)" = "$stamp"
check "the tarball is the commit's (git get-tar-commit-id)" \
  test "$(gzip -dc "$one/dist/$tarball" | git get-tar-commit-id)" = "$commit"
check "the package's files are dated $stamp" \
  test "$(dpkg-deb --fsys-tarfile "$one/dist/$deb" | times_of_tar)" = "$stamp"
# DOS keeps times to two seconds.
entries=$(TZ=UTC zipinfo -T "$one/dist/$zip" | grep -E '^[-d]')
check "the zip's entries are all made on DOS, without Unix modes" \
  test "$(awk '{print $3}' <<<"$entries" | sort -u)" = fat
zip_times=$(awk '{print $7}' <<<"$entries" | sort -u)
zip_seconds=$(TZ=UTC date -d "$(sed -E 's/^(....)(..)(..)\.(..)(..)(..)$/\1-\2-\3 \4:\5:\6/' <<<"$zip_times")" +%s 2>/dev/null || echo 0)
check "the zip's entries all have one time ($zip_times), the commit's to two seconds" \
  test $((zip_seconds - epoch)) -ge -1 -a $((zip_seconds - epoch)) -le 1

# SOURCES.ZIP inside it keeps the Unix modes (its scripts stay programs).
entries=$(TZ=UTC zipinfo -T "$unpacked/zip/SOURCE/TARVO/SOURCES.ZIP" | grep -E '^-')
check "SOURCES.ZIP's entries are -rw-r--r-- or -rwxr-xr-x" \
  test -z "$(awk '$1 != "-rw-r--r--" && $1 != "-rwxr-xr-x"' <<<"$entries")"
check "SOURCES.ZIP's entries all have the zip's one time ($zip_times)" \
  test "$(awk '{print $7}' <<<"$entries" | sort -u)" = "$zip_times"

# --- The Windows zip: tarvo.exe, README.TXT and LICENSE.TXT at its root,
# the texts plain ASCII (any Windows editor shows them) with CR LF, the
# zip's fixed times and modes.
mkdir -p "$unpacked/windows"
unzip -q "$one/dist/$windows" -d "$unpacked/windows"
check "$windows holds LICENSE.TXT, README.TXT and tarvo.exe, in that order" \
  test "$(unzip -Z1 "$one/dist/$windows")" = "$(printf '%s\n' LICENSE.TXT README.TXT tarvo.exe)"
check "tarvo.exe is a 64-bit Windows console program" \
  grep -q 'PE32+ executable (console) x86-64' <<<"$(file -b "$unpacked/windows/tarvo.exe")"
for text in README.TXT LICENSE.TXT; do
  check "$windows: $text is ASCII with CR LF line ends" \
    bash -c '! LC_ALL=C grep -qaP "[^\x20-\x7E\r]" "$1" && ! LC_ALL=C grep -qaP "[^\r]\$|^\$" "$1"' - \
    "$unpacked/windows/$text"
done
check "$windows: README.TXT names version $version" grep -qF "Tarvo $version" "$unpacked/windows/README.TXT"
check "$windows: README.TXT at most 80 columns" \
  test -z "$(tr -d '\r' <"$unpacked/windows/README.TXT" | awk 'length($0) > 80')"
check "$windows: README.TXT names the zip it comes in" \
  grep -qF "$windows" "$unpacked/windows/README.TXT"
check "$windows: LICENSE.TXT is LICENSE with CR LF" \
  test "$(tr -d '\r' <"$unpacked/windows/LICENSE.TXT")" = "$(cat LICENSE)"
entries=$(TZ=UTC zipinfo -T "$one/dist/$windows" | grep -E '^-')
check "$windows: the texts -rw-r--r--, tarvo.exe -rwxr-xr-x" \
  test "$(awk '{print $1, $8}' <<<"$entries")" = \
  "$(printf '%s\n' '-rw-r--r-- LICENSE.TXT' '-rw-r--r-- README.TXT' '-rwxr-xr-x tarvo.exe')"
check "$windows: its entries have the FreeDOS package's one time ($zip_times)" \
  test "$(awk '{print $7}' <<<"$entries" | sort -u)" = "$zip_times"
check "strings of tarvo.exe name no folder of the build" \
  test -z "$(strings -a "$unpacked/windows/tarvo.exe" | grep -F -e "$tmp" -e "$repo" -e /build/)"

# The zip's own tarvo.exe under wine: its version, and the banner case of
# the end-to-end driver (built by the preset windows of this tree).
if command -v wine >/dev/null; then
  wine_env=(env WINEPREFIX="$PWD/build/windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")
  # The prefix made first, and its set-up ended, where the windows step has
  # not made it: a program's first run in a new prefix can lose its output.
  mkdir -p build/windows
  "${wine_env[@]}" wineboot -i >/dev/null 2>&1 && "${wine_env[@]}" wineserver -w || true
  check "the zip's tarvo.exe --version under wine says Tarvo $version" \
    grep -qF "$version" <<<"$("${wine_env[@]}" wine "$unpacked/windows/tarvo.exe" --version 2>&1)"
  if cmake --preset windows >/dev/null && cmake --build --preset windows --target tarvo_windows_e2e >/dev/null; then
    check "the zip's tarvo.exe shows the banner in a pseudo console under wine" \
      "${wine_env[@]}" wine build/windows/programs/tarvo/windows_e2e/tarvo_windows_e2e.exe \
      "$unpacked/windows/tarvo.exe" banner
  else
    fail "the Windows end-to-end driver does not build (cmake --build --preset windows)"
  fi
else
  fail "wine is missing for the zip's tarvo.exe (bash scripts/setup.sh test installs it)"
fi

# --- The dates: the Debian changelog's entry and TARVO.LSM's Entered-date
# are the commit's day, both of them.
changelog_date=$(gzip -dc "$unpacked/deb/usr/share/doc/tarvo/changelog.Debian.gz" |
  sed -n 's/^ -- .*>  //p' | head -n 1)
lsm_date=$(tr -d '\r' <"$unpacked/zip/APPINFO/TARVO.LSM" | sed -n 's/^Entered-date: *//p')
day=$(TZ=UTC date -d "@$epoch" +%F)
check "the changelog's date ($changelog_date) is the commit's time" \
  test "$(TZ=UTC date -d "$changelog_date" +%s 2>/dev/null)" = "$epoch"
check "TARVO.LSM's Entered-date ($lsm_date) and the changelog's day agree: $day" \
  test "$lsm_date" = "$day" -a "$(TZ=UTC date -d "$changelog_date" +%F 2>/dev/null)" = "$day"

# --- The placeholders said out loud: a release with the default settings
# ends with a warning that names them.
tail_of_log=$(tail -n 12 "$one.log")
check "a release with the default maintainer ends with a warning about it" \
  grep -q 'WARNING: this release is not for others' <<<"$tail_of_log"
check "the warning names the placeholders and the settings that replace them" \
  bash -c 'grep -q "Maintainer: .*example.org" <<<"$1" && grep -q "Homepage: .*example.org" <<<"$1" &&
    grep -q TARVO_PACKAGE_MAINTAINER <<<"$1" && grep -q TARVO_PACKAGE_HOMEPAGE <<<"$1"' - "$tail_of_log"

mkdir -p "$out"
rm -rf "$out/dist"
cp -r "$one/dist" "$out/dist"
echo "the first release's files: $PWD/$out/dist"

if ((failures)); then
  echo "release test: $failures check(s) failed"
  exit 1
fi
echo "release test: all checks passed"

#!/usr/bin/env bash
# The Debian package: builds it in its own build folder, checks its control
# data and contents, installs it into a throw-away root with dpkg --root,
# runs the installed program and manual page, removes it again, and has
# lintian check it (an error fails; warnings are shown).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/package  # the preset package: the run build, warnings as errors

source tests/checks.sh

# The maintainer and homepage settings start from their defaults, whatever an
# earlier run left in the cache.
configure() {
  cmake --preset package -UTARVO_PACKAGE_MAINTAINER -UTARVO_PACKAGE_HOMEPAGE "$@" >/dev/null
}
cached() { sed -n "s/^$1:STRING=//p" "$build/CMakeCache.txt"; }
# A file of a package's contents.
packaged() { dpkg-deb --fsys-tarfile "$1" | tar -xO "./usr/share/doc/tarvo/$2"; }

configure
cmake --build --preset package --target tarvo -j "${TARVO_JOBS:-$(nproc)}"
rm -f "$build"/tarvo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/tarvo_*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  echo "FAIL: cpack made no single tarvo_*.deb in $build"
  exit 1
fi
deb=${debs[0]}
echo "package: $deb"

# --- Control data
upstream=$(cmake -P cmake/TarvoVersion.cmake)
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg --print-architecture)
depends=$(dpkg-deb -f "$deb" Depends)
check "file name tarvo_<version>_<arch>.deb" test "$(basename "$deb")" = "tarvo_${version}_${arch}.deb"
check "version $version is the project's $upstream with a Debian revision" \
  grep -qx "${upstream//./\\.}-[0-9][0-9]*" <<<"$version"
check "package name" test "$(dpkg-deb -f "$deb" Package)" = tarvo
check "architecture" test "$(dpkg-deb -f "$deb" Architecture)" = "$arch"
# Computed by dpkg-shlibdeps: the C library and terminfo at least.
check "depends on libc6 and libtinfo: $depends" \
  grep -qE '(^|, )libc6 \(>= [^)]+\).*(^|, )libtinfo[0-9]+ ' <<<"$depends"
check "a maintainer with an address" grep -qE '^.+ <[^ @]+@[^ @]+>$' <<<"$(dpkg-deb -f "$deb" Maintainer)"
check "maintainer from TARVO_PACKAGE_MAINTAINER" \
  test "$(dpkg-deb -f "$deb" Maintainer)" = "$(cached TARVO_PACKAGE_MAINTAINER)"
check "homepage from TARVO_PACKAGE_HOMEPAGE" \
  test "$(dpkg-deb -f "$deb" Homepage)" = "$(cached TARVO_PACKAGE_HOMEPAGE)"

# --- The settings reach every place that names them: the control fields,
# the changelog's trailer line and the copyright file's contact.
maintainer="Ann Example <ann@example.com>"
homepage=https://example.com/tarvo
configure -DTARVO_PACKAGE_MAINTAINER="$maintainer" -DTARVO_PACKAGE_HOMEPAGE="$homepage"
rm -rf "$build/settings"
(cd "$build" && cpack -G DEB -B settings >/dev/null)
set_deb=("$build"/settings/tarvo_*.deb)
check "maintainer set: control field" test "$(dpkg-deb -f "${set_deb[0]}" Maintainer)" = "$maintainer"
check "homepage set: control field" test "$(dpkg-deb -f "${set_deb[0]}" Homepage)" = "$homepage"
check "maintainer set: changelog trailer" \
  grep -qF -- " -- $maintainer  " <<<"$(packaged "${set_deb[0]}" changelog.Debian.gz | gzip -dc)"
check "maintainer set: copyright contact" \
  grep -qxF "Upstream-Contact: $maintainer" <<<"$(packaged "${set_deb[0]}" copyright)"
rm -rf "$build/settings"
configure

# --- Contents: under /usr, owned by root, the documentation Debian asks for
listing=$(dpkg-deb -c "$deb")
echo "$listing"
check "every entry owned by root/root" \
  test -z "$(awk '$2 != "root/root"' <<<"$listing")"
check "every path under /usr" \
  test -z "$(awk '{print $6}' <<<"$listing" | grep -v -E '^\./usr/')"
for path in ./usr/bin/tarvo ./usr/share/man/man1/tarvo.1.gz \
            ./usr/share/doc/tarvo/copyright ./usr/share/doc/tarvo/changelog.Debian.gz; do
  check "contains $path" grep -qE " $path\$" <<<"$listing"
done
check "no uncompressed manual page" \
  test -z "$(awk '{print $6}' <<<"$listing" | grep -E '^\./usr/share/man/.*[^z]$' | grep -v '/$')"

# --- Install into a throw-away root: an empty dpkg database of its own.
# Its dependencies are the running system's libraries, which that database
# does not list.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends -i "$deb"
status() { dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' tarvo 2>/dev/null || true; }
check "dpkg lists it as installed" test "$(status)" = "install ok installed"

bin=$root/usr/bin/tarvo
check "binary stripped" grep -q ', stripped' <<<"$(file -L "$bin")"
# The C++ runtime is linked in: loading libstdc++ would cost the start more
# than the rest of it.
needed=$(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
check "needs no libstdc++ or libgcc_s: $needed" \
  test -z "$(grep -oE 'libstdc\+\+|libgcc_s' <<<"$needed")"
check "depends on no libstdc++ or libgcc: $depends" \
  test -z "$(grep -oE 'libstdc\+\+|libgcc' <<<"$depends")"
check "installed tarvo --version prints $upstream" test "$("$bin" --version)" = "tarvo $upstream"

page=$root/usr/share/man/man1/tarvo.1.gz
check "manual page is valid gzip" gzip -t "$page"
# gzip -9n: no time stamp and no file name (flag 08h) in the header, and
# the extra-flags byte says best compression (02h).
header=$(od -An -tx1 -N9 "$page" | tr -d ' \n')
check "manual page is gzip ($header)" test "${header:0:6}" = 1f8b08
check "manual page header has no time stamp" test "${header:8:8}" = 00000000
check "manual page compressed at level 9" test "${header:16:2}" = 02
check "manual page header names no file" test $((16#${header:6:2} & 8)) -eq 0
rendered=$(MANPAGER=cat MANWIDTH=80 man --warnings -l "$page" 2>"$root/man.err")
check "man -l renders the NAME line" \
  grep -q 'tarvo - run one command line at a chosen time of day' <<<"$rendered"
check "man -l prints no warnings" test ! -s "$root/man.err"
cat "$root/man.err"

doc=$root/usr/share/doc/tarvo
check "copyright file in the machine-readable format" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
check "copyright file names the licence" grep -qx 'License: Expat' "$doc/copyright"
check "copyright file carries the licence text" grep -q 'Permission is hereby granted' "$doc/copyright"
check "changelog's entry is this version" \
  grep -q "^tarvo ($version) " <<<"$(gzip -dc "$doc/changelog.Debian.gz")"

dpkg --root="$root" -r tarvo
check "removed again" test ! -e "$bin" -a ! -e "$page" -a ! -e "$doc/copyright"
check "dpkg lists it as removed" test "$(status)" != "install ok installed"

# --- lintian: errors fail the test, warnings are shown.
if lintian --fail-on error "$deb"; then
  echo "ok: lintian reports no errors"
else
  fail "lintian reports errors"
fi

if ((failures)); then
  echo "package test: $failures check(s) failed"
  exit 1
fi
echo "package test: all checks passed"

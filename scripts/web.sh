#!/usr/bin/env bash
# Tarvo in a browser: makes the web page's folder, TARVO.COM on a FreeDOS
# floppy in the PC emulator v86, and serves it on this machine:
#   bash scripts/web.sh               makes it and serves it, printing the address
#   bash scripts/web.sh --build-only  makes it and stops
# It makes build/web/tarvo-<version>-web/, a static folder for any web
# server (the page web/index.html and web/tarvo.js; v86's libv86.js and
# v86.wasm, by the exact version web/package-lock.json holds; Debian's
# SeaBIOS and its VGA BIOS; the floppy tarvo.img; NOTICE.txt), and the same
# folder as build/web/tarvo-<version>-web.zip. Every time in them is
# SOURCE_DATE_EPOCH's (the last commit's by default), so the same sources
# give the same bytes.
# The floppy is a copy of FreeDOS's boot floppy (FREEDOS_IMAGE, or
# ../shared/freedos/freedos-boot-1440k.img beside the project's folder)
# with build/dos/TARVO.COM (scripts/dos.sh --build-only) and an AUTOEXEC.BAT
# that stops at A:\>. TARVO_WEB_DOWNLOADS sets the page's link to the
# downloads (.. by default: the folder put beside the release's files).
# Installs what it needs (scripts/setup.sh web).
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=false
[[ ${1:-} == --build-only ]] && build_only=true

bash scripts/setup.sh web
export TZ=UTC LC_ALL=C.UTF-8
umask 022

image=${FREEDOS_IMAGE:-$PWD/../shared/freedos/freedos-boot-1440k.img}
if [[ ! -f $image ]]; then
  echo "web: no FreeDOS boot floppy at $image: the page's PC boots from a copy of it." >&2
  echo "web: get it as ../shared/freedos/README.md says (codercowboy/freedosbootdisks," >&2
  echo "web: bootdisks/freedos.boot.disk.1.4MB.img), or name it in FREEDOS_IMAGE." >&2
  exit 77
fi
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
fi
version=$(cmake -P cmake/TarvoVersion.cmake)
name=tarvo-$version-web
out=build/web
site=$out/$name
when=@$SOURCE_DATE_EPOCH

[[ -f build/dos/TARVO.COM ]] || bash scripts/dos.sh --build-only
(cd web && npm ci --no-audit --no-fund --loglevel=error)

rm -rf "$site" "$out/$name.zip" "$out/floppy"
mkdir -p "$site" "$out/floppy"

# The floppy: the kernel, FreeCOM and their files as they are, TARVO.COM,
# and an AUTOEXEC.BAT that only clears the screen. Its serial number is
# the image's; the new entries get SOURCE_DATE_EPOCH's time, all of their
# times (web/floppy_times.js).
floppy=$out/floppy
cp build/dos/TARVO.COM "$floppy/TARVO.COM"
printf '@ECHO OFF\r\nCLS\r\n' >"$floppy/AUTOEXEC.BAT"
touch -d "$when" "$floppy/TARVO.COM" "$floppy/AUTOEXEC.BAT"
cp "$image" "$site/tarvo.img"
chmod 644 "$site/tarvo.img"
export MTOOLS_NO_VFAT=1
mdel -i "$site/tarvo.img" ::AUTOEXEC.BAT
mcopy -m -i "$site/tarvo.img" "$floppy/AUTOEXEC.BAT" "$floppy/TARVO.COM" ::
node web/floppy_times.js "$site/tarvo.img" "$SOURCE_DATE_EPOCH" AUTOEXEC.BAT TARVO.COM

downloads=${TARVO_WEB_DOWNLOADS:-..}
sed -e "s|@VERSION@|$version|g" -e "s|@DOWNLOADS@|$downloads|g" web/index.html >"$site/index.html"
cp web/tarvo.js web/node_modules/v86/build/libv86.js web/node_modules/v86/build/v86.wasm "$site/"
cp /usr/share/seabios/bios.bin /usr/share/seabios/vgabios-stdvga.bin "$site/"
v86_version=$(node -p 'require("./web/node_modules/v86/package.json").version')
seabios_version=$(dpkg-query -W -f='${Version}' seabios)
sed -e "s|@VERSION@|$version|g" -e "s|@V86_VERSION@|$v86_version|g" \
  -e "s|@SEABIOS_VERSION@|$seabios_version|g" web/NOTICE.in >"$site/NOTICE.txt"
{ echo; echo "--- v86's licence (its LICENSE file) ---"; echo; cat web/node_modules/v86/LICENSE; } >>"$site/NOTICE.txt"
{ echo; echo "--- Tarvo's licence ---"; echo; cat LICENSE; } >>"$site/NOTICE.txt"

find "$site" -exec touch -h -d "$when" {} +
(cd "$out" && find "$name" -print | LC_ALL=C sort | zip -X -D -q -9 "$name.zip" -@)
echo "web: $site ($(du -sk "$site" | cut -f1) KB), $out/$name.zip ($(stat -c %s "$out/$name.zip") bytes)"

$build_only && exit 0
exec node web/serve.js "$site"

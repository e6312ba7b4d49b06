#!/usr/bin/env bash
# The release's FreeDOS package TARVO.ZIP, as a DOS user gets it: its layout
# against FreeDOS's package rules, its texts and package description, the
# source it carries, then the zip unpacked into a fresh DOSBox folder, where
# its own BIN\TARVO.COM shows its usage (TARVO /?) and runs a scheduled
# command.
# Usage: dos_zip_test.sh [DIST]   (DIST: build/release-test/dist, which
# reproducible_test.sh leaves)
set -uo pipefail
cd "$(dirname "$0")/../.."
dist=${1:-build/release-test/dist}

version=$(cmake -P cmake/TarvoVersion.cmake)
zip=$dist/TARVO.ZIP
tarball=$dist/tarvo-$version.tar.gz
if [[ ! -f $zip || ! -f $tarball ]]; then
  echo "FAIL: no $zip and $tarball: run tests/release/reproducible_test.sh first"
  exit 1
fi

# The DOSBox cases' folder, and the zip's files unpacked for a look.
work=$PWD/build/release-test/dosbox
files=$PWD/build/release-test/dos-zip
rm -rf "$work" "$files"
mkdir -p "$work" "$files"
source programs/dos/tests/dosbox_lib.sh
# Sourced after it, so that check_result's failures print as check's do.
source tests/checks.sh

# What the release was made of: the tarball's commit (its pax header) and
# time (its RELEASE-STAMP), and its sources of the texts; none of it needs a
# git repository.
from_source() { tar -xzOf "$tarball" "tarvo-$version/$1"; }
commit=$(gzip -dc "$tarball" | git get-tar-commit-id)
epoch=$(from_source RELEASE-STAMP | sed -n '/^files:$/q; s/^time //p')
echo "the release of commit $commit, time $epoch"

# --- The package's layout, as FreeDOS's package tools (FDINST, FDNPKG,
# FDIMPLES) want it: a file name of at most 8 characters, which is the
# package's name, and every file under the DOS folder's own folders, each
# package's documents and source in folders of its name.

names=$(unzip -Z1 "$zip")
check "the package's file name is TARVO.ZIP: 8.3, its stem the package's name" \
  grep -qxE '[A-Z0-9_]{1,8}\.ZIP' <<<"$(basename "$zip")"
check "the zip holds APPINFO, BIN, DOC\\TARVO and SOURCE\\TARVO, each folder before its files" \
  test "$names" = "$(printf '%s\n' APPINFO/ APPINFO/TARVO.LSM BIN/ BIN/TARVO.COM DOC/ DOC/TARVO/ \
    DOC/TARVO/LICENSE.TXT DOC/TARVO/TARVO.TXT SOURCE/ SOURCE/TARVO/ SOURCE/TARVO/SOURCES.ZIP)"
check "nothing at the zip's root that another package could have" \
  test -z "$(grep -vE '^(APPINFO|BIN|DOC|SOURCE)/' <<<"$names")"
check "documents and source only in folders named after the package" \
  test -z "$(grep -E '^(DOC|SOURCE)/.' <<<"$names" | grep -vE '^(DOC|SOURCE)/TARVO/')"
check "APPINFO holds TARVO.LSM alone, named after the package" \
  test "$(grep '^APPINFO/.' <<<"$names")" = APPINFO/TARVO.LSM
check "BIN holds programs only" test -z "$(grep '^BIN/.' <<<"$names" | grep -vE '\.(COM|EXE|BAT)$')"
check "every name in the zip is an 8.3 name in capitals" \
  test -z "$(grep -vE '^([A-Z0-9_]{1,8}/)*([A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?)?$' <<<"$names")"
entries=$(TZ=UTC zipinfo -T "$zip" | grep -E '^[-d]')
check "every entry made on DOS (zip -k: DOS attributes, no Unix owner or modes)" \
  test "$(awk '{print $3}' <<<"$entries" | sort -u)" = fat
check "every entry stored or deflated, the methods FreeDOS's unzip knows" \
  test -z "$(awk '$6 !~ /^(stor|def)/' <<<"$entries")"
check "the zip's comment names version $version" \
  grep -qF "Tarvo $version" <<<"$(unzip -z "$zip")"
check "unzip -t finds no error" unzip -tqq "$zip"

# --- Its texts: code page 437, CR LF, at most 80 columns

unzip -q "$zip" -d "$files"

# dos_text FILE: every line ends in CR LF and has at most 80 characters,
# a byte each; no other control characters; and no UTF-8: none of the
# three- and four-byte sequences that box characters, dashes and quotes
# take in it, and not UTF-8 as a whole (two-byte sequences alone tell
# nothing: in code page 437 "═╗" has the bytes of "ͻ").
dos_text() {
  local file=$1 name=${1#"$files"/} bad
  bad=$(LC_ALL=C awk '!/\r$/ || /\r./ {print NR}' "$file" | head -n 3)
  check "$name: every line ends in CR LF${bad:+ (not line ${bad//$'\n'/, })}" \
    test -z "$bad" -a "$(tail -c 1 "$file" | od -An -tx1 | tr -d ' ')" = 0a
  bad=$(LC_ALL=C awk '{sub(/\r$/, "")} length($0) > 80 {print NR ": " length($0)}' "$file" | head -n 3)
  check "$name: at most 80 columns${bad:+ (line ${bad//$'\n'/, })}" test -z "$bad"
  bad=$(LC_ALL=C grep -naP '[\x00-\x09\x0B\x0C\x0E-\x1F\x7F]' "$file" | cut -d: -f1 | head -n 3)
  check "$name: no control characters but CR LF${bad:+ (line ${bad//$'\n'/, })}" test -z "$bad"
  bad=$(LC_ALL=C grep -naP '[\xE0-\xEF][\x80-\xBF]{2}|[\xF0-\xF4][\x80-\xBF]{3}' "$file" |
    cut -d: -f1 | head -n 3)
  check "$name: code page 437, no UTF-8 sequences${bad:+ (line ${bad//$'\n'/, })}" test -z "$bad"
  if LC_ALL=C grep -qaP '[\x80-\xFF]' "$file"; then
    check "$name: not UTF-8 as a whole" \
      bash -c '! iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1' - "$file"
  fi
}
for file in DOC/TARVO/TARVO.TXT DOC/TARVO/LICENSE.TXT APPINFO/TARVO.LSM; do
  dos_text "$files/$file"
done

# The guide is docs/TARVO.TXT.in with the version, character for character
# (its frames in code page 437's box characters), and covers what a DOS
# user needs.
guide=$(iconv -f CP437 -t UTF-8 "$files/DOC/TARVO/TARVO.TXT" | tr -d '\r')
check "TARVO.TXT is docs/TARVO.TXT.in with version $version, in code page 437" \
  test "$guide" = "$(from_source docs/TARVO.TXT.in | sed "s/@VERSION@/$version/g")"
check "TARVO.TXT uses code page 437's box characters (the screen)" \
  grep -q '╔═\[ Tarvo Active!' <<<"$guide"
for topic in "386 or better" "DOS 3.3 or later" COMSPEC "TARVO /43" "TARVO /?" \
  "Esc ends the wait" "Ctrl+C" "HH:MM:SS" "half a second early" "ERRORLEVEL" \
  "WHAT ENDS THE PROGRAM" "123 characters" 'BIN\TARVO.COM' "FDINST INSTALL TARVO.ZIP" \
  "tarvo-$version-windows-x86_64.zip"; do
  check "TARVO.TXT covers \"$topic\"" grep -qF -- "$topic" <<<"$guide"
done
check "LICENSE.TXT is LICENSE with CR LF" \
  test "$(tr -d '\r' <"$files/DOC/TARVO/LICENSE.TXT")" = "$(from_source LICENSE)"

# The package description: FreeDOS's fields between Begin3 and End, one a
# line, or a line that goes on the one before (it starts with a blank).
lsm=$(tr -d '\r' <"$files/APPINFO/TARVO.LSM")
lsm_field() { sed -n "s/^$1: *//p" <<<"$lsm"; }
check "TARVO.LSM starts with Begin3 and ends with End" \
  test "$(head -n 1 <<<"$lsm")" = Begin3 -a "$(tail -n 1 <<<"$lsm")" = End
known='Title|Version|Entered-date|Description|Summary|Changes|Keywords|Author|Maintained-by'
known+='|Primary-site|Alternate-site|Original-site|Platforms|Copying-policy|Wiki-site|Mirror-site'
bad=$(sed '1d;$d' <<<"$lsm" | grep -vE "^($known): +[^ ]|^ +[^ ]" | head -n 3)
check "TARVO.LSM: every line a known field or a field's next line${bad:+ (not: ${bad//$'\n'/; })}" \
  test -z "$bad"
for field in Title Version Entered-date Description Summary Keywords Author Maintained-by \
  Primary-site Platforms Copying-policy; do
  check "TARVO.LSM has one $field: $(lsm_field "$field" | head -n 1)" \
    test "$(grep -c "^$field: *[^ ]" <<<"$lsm")" = 1
done
check "TARVO.LSM's Version is $version" test "$(lsm_field Version)" = "$version"
entered=$(TZ=UTC date -d "@$epoch" +%F)
check "TARVO.LSM's Entered-date is the commit's, $entered (YYYY-MM-DD)" \
  test "$(lsm_field Entered-date)" = "$entered"
description=$(lsm_field Description)
check "TARVO.LSM's Description is one line of less than 80 characters (${#description})" \
  test "${#description}" -lt 80 -a "$(grep -A1 '^Description:' <<<"$lsm" | tail -n 1 | cut -c1)" != ' '
summary=$(awk '/^Summary:/ {f = 1; sub(/^Summary: */, ""); print; next}
  f && /^ / {print; next} {f = 0}' <<<"$lsm")
check "TARVO.LSM's Summary says more than the Description (${#summary} characters)" \
  test "${#summary}" -gt $((${#description} + 20))
check "TARVO.LSM's maintainer has an address" \
  grep -qE '^.+ <[^ @]+@[^ @]+>$' <<<"$(lsm_field Maintained-by)"
check "TARVO.LSM's Primary-site is an address on the web" \
  grep -qE '^https?://[^ ]+$' <<<"$(lsm_field Primary-site)"
check "TARVO.LSM's Copying-policy is the licence's name, $(head -n 1 <<<"$(from_source LICENSE)")" \
  test "$(lsm_field Copying-policy)" = "$(from_source LICENSE | head -n 1)"

# --- The source in SOURCE\TARVO\SOURCES.ZIP: the tarball's files, the
# same bytes and modes, its RELEASE-STAMP included.

mkdir -p "$files/sources" "$files/tarball"
unzip -q "$files/SOURCE/TARVO/SOURCES.ZIP" -d "$files/sources"
tar -xzf "$tarball" -C "$files/tarball"
listed() { (cd "$1" && find . -type f -printf '%m %p\n' | LC_ALL=C sort); }
check "SOURCES.ZIP holds the tarball's files ($(listed "$files/tarball/tarvo-$version" | wc -l)), with their modes" \
  test "$(listed "$files/sources")" = "$(listed "$files/tarball/tarvo-$version")"
check "SOURCES.ZIP's files are the tarball's, byte for byte" \
  diff -r "$files/sources" "$files/tarball/tarvo-$version"
check "SOURCES.ZIP has no directory entries and its names in order" \
  test "$(unzip -Z1 "$files/SOURCE/TARVO/SOURCES.ZIP")" = \
  "$(unzip -Z1 "$files/SOURCE/TARVO/SOURCES.ZIP" | grep -v '/$' | LC_ALL=C sort)"

# --- In DOSBox: the zip unpacked into a fresh C: drive, as a package tool
# lays it out under the DOS folder, with the test feeder (from the dos
# build) beside it; the program is started as BIN\TARVO.COM.

feeder=build/dos/feeder/FEEDER.COM
if ! { cmake --preset dos >/dev/null && cmake --build --preset dos --target tarvo_feeder_file >/dev/null; }; then
  fail "FEEDER.COM: the dos build failed"
fi

mkdir -p "$work/user/c"
unzip -q "$zip" -d "$work/user/c"
cp "$feeder" "$work/user/c/"
dosbox_config user vgaonly
add_line user "BIN\TARVO /? >HELP.OUT"
script user LAUNCH.TXT "run BIN\TARVO.COM" "${to_time_prompt[@]}" "typetime 20" \
  "enter" "wait COMMAND:" "type echo hello>OUT.TXT" "enter" \
  "wait Tarvo Executing"
add_line user "exit"
run_cases

help=$(tr -d '\r' <"$work/user/c/HELP.OUT" 2>/dev/null)
check "BIN\TARVO /? shows the usage: $(head -n 1 <<<"$help")" \
  grep -q '^Usage: TARVO .*/43' <<<"$help"
check "BIN\TARVO /? names /?" grep -qF '/?' <<<"$help"
failed=$failures
check_result user LAUNCH.RES
((failures > failed)) || echo "ok: the zip's BIN\TARVO.COM ran to its end under the feeder, vectors and memory as before"
check "the zip's BIN\TARVO.COM ran the command at its time (OUT.TXT)" \
  test "$(tr -d '\r' <"$work/user/c/OUT.TXT" 2>/dev/null)" = hello

# --- On FreeDOS: the same BIN\TARVO.COM on a real DOS kernel, the FreeDOS
# floppy in QEMU, through the FreeDOS tests' runner, which takes a build as
# the folder under build/ that holds its TARVO.COM: the zip's scheduled
# command (its launch scenario), vectors, memory and video state as before.
# Its lines are "ok: ..." and "FAIL: ..." as this test's; it exits 77 where
# the floppy is missing, and this part is then skipped.
runner=programs/dos/tests/freedos_tests.py
if ! cmake --build --preset dos >/dev/null; then
  fail "BIN\TARVO.COM on FreeDOS: the dos build of the runner's helpers failed"
else
  freedos_log=$work/freedos.log
  python3 "$runner" --builds "$files/BIN" --only launch \
    --work "$work/freedos" >"$freedos_log" 2>&1
  status=$?
  if ((status == 77)); then
    echo "skipped: BIN\TARVO.COM on FreeDOS: $(head -n 1 "$freedos_log")"
  else
    sed -n 's/^ok: /ok: FreeDOS: /p' "$freedos_log"
    failed=$failures
    while IFS= read -r line; do fail "FreeDOS: ${line#FAIL: }"; done < <(grep '^FAIL: ' "$freedos_log")
    if ((status != 0 && failures == failed)); then
      fail "BIN\TARVO.COM on FreeDOS: the runner ended with $status (see $freedos_log)"
    fi
  fi
fi

if ((failures)); then
  echo "DOS zip test: $failures check(s) failed (DOSBox folder $work/user)"
  exit 1
fi
echo "DOS zip test: all checks passed"

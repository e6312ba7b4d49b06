#!/usr/bin/env bash
# The release's DOS zip, as a DOS user gets it: its names and texts, then
# the zip unpacked into a fresh DOSBox folder, where its own TARVO.COM shows
# its usage (TARVO /?) and runs a scheduled command.
# Usage: dos_zip_test.sh [DIST]   (DIST: build/release-test/dist, which
# reproducible_test.sh leaves)
set -uo pipefail
cd "$(dirname "$0")/../.."
dist=${1:-build/release-test/dist}

version=$(cmake -P cmake/TarvoVersion.cmake)
zip=$dist/tarvo-$version-dos.zip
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

# What the release was made of: the tarball's commit, and its sources of the
# texts.
commit=$(gzip -dc "$tarball" | git get-tar-commit-id)
epoch=$(git log -1 --format=%ct "$commit")
from_source() { tar -xzOf "$tarball" "tarvo-$version/$1"; }

# --- The zip's names: 8.3, upper case, these and no others

names=$(unzip -Z1 "$zip")
check "the zip holds TARVO.COM, TARVO.TXT, LICENSE.TXT and APPINFO/TARVO.LSM" \
  test "$names" = "$(printf '%s\n' APPINFO/TARVO.LSM LICENSE.TXT TARVO.COM TARVO.TXT)"
check "every name in the zip is an 8.3 name" \
  test -z "$(grep -vE '^([A-Z0-9_]{1,8}/)*[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$' <<<"$names")"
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
for file in TARVO.TXT LICENSE.TXT APPINFO/TARVO.LSM; do
  dos_text "$files/$file"
done

# The guide is docs/TARVO.TXT.in with the version, character for character
# (its frames in code page 437's box characters), and covers what a DOS
# user needs.
guide=$(iconv -f CP437 -t UTF-8 "$files/TARVO.TXT" | tr -d '\r')
check "TARVO.TXT is docs/TARVO.TXT.in with version $version, in code page 437" \
  test "$guide" = "$(from_source docs/TARVO.TXT.in | sed "s/@VERSION@/$version/g")"
check "TARVO.TXT uses code page 437's box characters (the screen)" \
  grep -q '╔═\[ Tarvo Active!' <<<"$guide"
for topic in "386 or better" "DOS 3.3 or later" COMSPEC "TARVO /43" "TARVO /?" \
  "Esc ends the wait" "Ctrl+C" "HH:MM:SS" "half a second early" "ERRORLEVEL" \
  "WHAT ENDS THE PROGRAM" "123 characters"; do
  check "TARVO.TXT covers \"$topic\"" grep -qF -- "$topic" <<<"$guide"
done
check "LICENSE.TXT is LICENSE with CR LF" \
  test "$(tr -d '\r' <"$files/LICENSE.TXT")" = "$(from_source LICENSE)"

# The package description: the fields FreeDOS's package tools read, between
# Begin3 and End.
lsm=$(tr -d '\r' <"$files/APPINFO/TARVO.LSM")
lsm_field() { sed -n "s/^$1: *//p" <<<"$lsm"; }
check "TARVO.LSM starts with Begin3 and ends with End" \
  test "$(head -n 1 <<<"$lsm")" = Begin3 -a "$(tail -n 1 <<<"$lsm")" = End
for field in Title Version Entered-date Description Keywords Author Maintained-by \
  Platforms Copying-policy; do
  check "TARVO.LSM has one $field: $(lsm_field "$field" | head -n 1)" \
    test "$(grep -c "^$field: *[^ ]" <<<"$lsm")" = 1
done
check "TARVO.LSM's Version is $version" test "$(lsm_field Version)" = "$version"
entered=$(TZ=UTC date -d "@$epoch" +%F)
check "TARVO.LSM's Entered-date is the commit's, $entered" \
  test "$(lsm_field Entered-date)" = "$entered"
check "TARVO.LSM's maintainer has an address" \
  grep -qE '^.+ <[^ @]+@[^ @]+>$' <<<"$(lsm_field Maintained-by)"

# --- In DOSBox: the zip unpacked into a fresh C: drive, with the test
# feeder (from the dos build) beside its files.

feeder=build/dos/feeder/FEEDER.COM
if ! { cmake --preset dos >/dev/null && cmake --build --preset dos --target tarvo_feeder_file >/dev/null; }; then
  fail "FEEDER.COM: the dos build failed"
fi

mkdir -p "$work/user/c"
unzip -q "$zip" -d "$work/user/c"
cp "$feeder" "$work/user/c/"
dosbox_config user vgaonly
add_line user "TARVO /? >HELP.OUT"
script user LAUNCH.TXT "run TARVO.COM" "${to_time_prompt[@]}" "typetime 20" \
  "enter" "wait COMMAND:" "type echo hello>OUT.TXT" "enter" \
  "wait Tarvo Executing"
add_line user "exit"
run_cases

help=$(tr -d '\r' <"$work/user/c/HELP.OUT" 2>/dev/null)
check "TARVO /? shows the usage: $(head -n 1 <<<"$help")" \
  grep -q '^Usage: TARVO .*/43' <<<"$help"
check "TARVO /? names /?" grep -qF '/?' <<<"$help"
failed=$failures
check_result user LAUNCH.RES
((failures > failed)) || echo "ok: the zip's TARVO.COM ran to its end under the feeder, vectors and memory as before"
check "the zip's TARVO.COM ran the command at its time (OUT.TXT)" \
  test "$(tr -d '\r' <"$work/user/c/OUT.TXT" 2>/dev/null)" = hello

if ((failures)); then
  echo "DOS zip test: $failures check(s) failed (DOSBox folder $work/user)"
  exit 1
fi
echo "DOS zip test: all checks passed"

#!/usr/bin/env bash
# Fails when a user's guide of the release's zips misses what its users
# need: README.TXT of the Windows zip (docs/README-windows.txt.in) plain
# ASCII of at most 80 columns, as any Windows editor shows it, covering the
# keys, the options, every way out and what is good to know, with both
# shells' NO_COLOR; TARVO.TXT (docs/TARVO.TXT.in) naming every form of the
# release, the Windows zip among them. The release's own files are checked
# again, line ends too, by tests/release.
#
# Usage: check_guides.sh SOURCE_DIR
set -euo pipefail
root=$1
failed=0
fail() { echo "FAIL: $1"; failed=1; }

windows=$root/docs/README-windows.txt.in
dos=$root/docs/TARVO.TXT.in
for file in "$windows" "$dos"; do [[ -f $file ]] || { echo "FAIL: no $file"; exit 1; }; done

bad=$(LC_ALL=C grep -naP '[^\x20-\x7E]' "$windows" | cut -d: -f1 | head -n 3 || true)
[[ -z $bad ]] || fail "README-windows.txt.in: not plain ASCII (line ${bad//$'\n'/, })"
bad=$(awk 'length($0) > 80 {print NR}' "$windows" | head -n 3)
[[ -z $bad ]] || fail "README-windows.txt.in: over 80 columns (line ${bad//$'\n'/, })"

# What a Windows user needs, as TARVO.TXT gives it a DOS user (texts as
# they are: no expansion in them).
# shellcheck disable=SC2016
for topic in 'tarvo /43' 'tarvo /?' '-?' '--version' 'set NO_COLOR=1' '$env:NO_COLOR=1' \
  'KEYS' 'Backspace' 'Alt+Numpad' 'Ctrl+C' 'Ctrl+Break' 'HH:MM:SS' 'half a second early' \
  'GOOD TO KNOW' 'WHAT ENDS THE PROGRAM' 'Esc while the banner' 'console window closed' \
  'ComSpec' 'cmd.exe' '124 characters' '%ERRORLEVEL%' '$LASTEXITCODE' \
  'tarvo-@VERSION@-windows-x86_64.zip' 'scrollback' '80 columns and 25 rows'; do
  grep -qF -- "$topic" "$windows" || fail "README-windows.txt.in does not cover \"$topic\""
done
# No pointer into a tarball the zip's user has not got.
if grep -qE 'README\.md|tarvo\.1' "$windows"; then
  fail "README-windows.txt.in sends its reader to the source tarball's files"
fi

for form in 'Debian package' 'tarvo-@VERSION@-windows-x86_64.zip' 'README.TXT'; do
  grep -qF -- "$form" "$dos" || fail "TARVO.TXT.in does not name \"$form\""
done

((failed == 0)) && echo "the user's guides: ok"
exit "$failed"

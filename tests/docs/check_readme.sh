#!/usr/bin/env bash
# Fails when the README leaves out what a new user trips over on a first
# run: each row is what must be said and a pattern (extended, case
# ignored) of the README with its lines joined, so that a sentence may
# break anywhere.
#
# Usage: check_readme.sh SOURCE_DIR [README]   (README: README.md)
set -euo pipefail
root=$1
readme=${2:-$root/README.md}
[[ -f $readme ]] || { echo "FAIL: no README at $readme"; exit 1; }
text=$(tr '\n' ' ' <"$readme" | tr -s ' ')

# what | pattern
rows=(
  "the wait comes about 8 s after the command's Enter|about 8 seconds pass between the command's Enter and the wait"
  "a time that passes meanwhile is tomorrow's|a time that passes meanwhile is taken as tomorrow's"
  "the command is shown in capitals and runs as typed|command in capitals, as the PC did; it still runs as typed"
  "the wine command sets a UTF-8 locale|LANG=C\.UTF-8 WINEDEBUG=-all wine build/windows/programs/tarvo/tarvo\.exe"
  "without a UTF-8 locale wine draws the frames as ?|without one wine draws the frames as .\?."
  "wine's first run makes a folder of about 700 MB|first run makes wine's settings folder .{0,80}about 700 MB"
  "DOSBox needs a graphical display|needs a graphical display[^:]*: +dosbox -c"
  "an 80 x 24 terminal is enough|at least 80 columns and 24 rows"
)
failed=0
for row in "${rows[@]}"; do
  what=${row%%|*}
  pattern=${row#*|}
  if ! grep -q -i -E -e "$pattern" <<<"$text"; then
    echo "FAIL: $readme does not say: $what"
    failed=1
  fi
done
((failed == 0)) && echo "ok: the README says all ${#rows[@]} things a new user needs"
exit "$failed"

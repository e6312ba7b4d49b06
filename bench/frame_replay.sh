#!/bin/bash
# A recorded whole run replayed through the terminal renderer and through a
# small ncurses program, on the same terminfo entry and palette: per frame
# kind the instructions of a frame (callgrind: the renderer's renderIf, the
# host's drawsCells question and the render, or ncurses' curs_set and
# doupdate) and the bytes, and a check in a terminal model (pyte)
# that both outputs show every frame.
#
#   bench/frame_replay.sh [BUILD_DIR] [TERM] [PALETTE...]
#
# BUILD_DIR defaults to build/bench, TERM to xterm-256color, the palettes
# to "cube terminal".
set -euo pipefail

build=${1:-build/bench}
export TERM=${2:-xterm-256color}
shift $(($# > 2 ? 2 : $#))
palettes=${*:-cube terminal}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/tarvo_run_recorder" "$work/run.trf"
kinds="explode collapse typed clock status redraw"

# Instructions counted while the frames of one kind are drawn.
instructions() {
  valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$work/cg.out" \
    "$build/bench/tarvo_frame_replay" "$1" "$work/run.trf" --palette "$2" \
    --kind "$3" >/dev/null 2>&1
  awk '/^(summary|totals):/ { print $2; exit }' "$work/cg.out"
}

for palette in $palettes; do
  for who in tarvo ncurses; do
    "$build/bench/tarvo_frame_replay" "$who" "$work/run.trf" \
      --palette "$palette" --out "$work/$who.bytes" >"$work/$who.totals"
    /usr/bin/python3 "$here/frame_check.py" "$work/run.trf" \
      "$work/$who.bytes" "$palette" | sed "s|$work/||"
  done
  echo "TERM=$TERM, palette $palette"
  printf '%-9s %6s %14s %14s %6s %12s %12s %6s\n' kind frames \
    "tarvo instr" "ncurses instr" ratio "tarvo bytes" "ncurses bytes" ratio
  for kind in $kinds; do
    frames=$(awk -v k="$kind" '$1 == k { print $2 }' "$work/tarvo.totals")
    tb=$(awk -v k="$kind" '$1 == k { print $4 }' "$work/tarvo.totals")
    nb=$(awk -v k="$kind" '$1 == k { print $4 }' "$work/ncurses.totals")
    ti=$(instructions tarvo "$palette" "$kind")
    ni=$(instructions ncurses "$palette" "$kind")
    awk -v k="$kind" -v f="$frames" -v ti="$ti" -v ni="$ni" -v tb="$tb" \
      -v nb="$nb" 'BEGIN {
        printf "%-9s %6d %14d %14d %6.2f %12d %12d %6.2f\n", k, f,
          ti / f, ni / f, ti / ni, tb, nb, (nb > 0 ? tb / nb : 0) }'
  done
done

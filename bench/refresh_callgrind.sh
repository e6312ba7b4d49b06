#!/usr/bin/env bash
# Instructions per VwRefresh call in refresh_bench, counted by callgrind:
# a figure the machine's load does not move, for comparing builds (for
# instance of two commits) side by side.
#
# Usage: bench/refresh_callgrind.sh PATH/TO/refresh_bench [...]
set -euo pipefail
command -v valgrind >/dev/null || { echo "needs valgrind" >&2; exit 1; }
(($# > 0)) || { echo "usage: $0 refresh_bench..." >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for bench in "$@"; do
  for name in SchedulerWindows FifteenWindows; do
    valgrind --tool=callgrind --callgrind-out-file="$out" \
      --toggle-collect='VwRefresh()' "$bench" \
      --benchmark_filter="^BM_VwRefresh$name\$" --benchmark_min_time=0.01 \
      >/dev/null 2>&1
    # The benchmark's loop is the one caller of VwRefresh: its line holds
    # the instructions of all calls and the number of calls.
    callgrind_annotate --tree=caller "$out" 2>/dev/null |
      grep "< .*BM_VwRefresh$name" | tr -d , |
      sed -E 's/^ *([0-9]+) .*\(([0-9]+)x\).*/\1 \2/' |
      awk -v b="$bench" -v n="$name" \
        '{printf "%s %s: %.0f instructions per refresh (%d refreshes)\n", b, n, $1 / $2, $2}'
  done
done

#!/usr/bin/env bash
# A fuzz target reads its whole dictionary and runs every seed: a word the
# dictionary's syntax does not allow would be dropped without a word said,
# and a seed that crashes would stop every run before it starts.
# Usage: check_seeds.sh TARGET DICTIONARY SEEDS
set -euo pipefail
target=$1 dict=$2 seeds=$3
words=$(grep -c '^[^#[:space:]]' "$dict")
files=$(find "$seeds" -type f | wc -l)
if ! output=$("$target" -runs=0 -dict="$dict" "$seeds" 2>&1); then
  echo "FAIL: $(basename "$target") on its seeds:"
  tail -n 30 <<<"$output"
  exit 1
fi
status=0
if [[ $output == *"Dictionary: $words entries"* ]]; then
  echo "ok: $(basename "$dict"): $words words"
else
  echo "FAIL: $(basename "$dict") has $words words; $(grep -m 1 'Dictionary' <<<"$output" || echo 'no dictionary read')"
  status=1
fi
if [[ $output == *"seed corpus: files: $files "* ]]; then
  echo "ok: $seeds: $files seeds run"
else
  echo "FAIL: $seeds has $files seeds; $(grep -m 1 'seed corpus' <<<"$output" || echo 'none read')"
  status=1
fi
exit "$status"

#!/usr/bin/env bash
# Fails on any C++ file of the tree that clang-format would change, naming
# each; skips (exit 77) where clang-format is not installed.
# Usage: check_format.sh SOURCE_DIR
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "clang-format not found: skipped"; exit 77; }

changed=0
while IFS= read -r -d '' file; do
  if ! clang-format --style=file "$file" | cmp -s - "$file"; then
    echo "FAIL: $file is not as clang-format has it (clang-format -i $file)"
    changed=1
  fi
done < <(find . \( -path ./build -o -path ./dist -o -path './.*' \) -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -type f -print0 | sort -z)
((changed == 0)) && echo "ok: every C++ file as clang-format has it"
exit "$changed"

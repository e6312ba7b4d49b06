#!/usr/bin/env bash
# Fails when the developer's map names a file that is not in the tree, or
# when a route names a function that the file named before it on its step
# does not define.
#
# Usage: check_map.sh SOURCE_DIR [MAP]   (MAP: docs/ARCHITECTURE.md)
#
# In backquotes, a word with a slash is a path from SOURCE_DIR (a trailing
# slash for a folder; a word with <...> is a pattern and is skipped). In a
# numbered step under a "## Route" heading, `name()` or `Class::name()` is a
# function: a line of that file that starts in column 1 and does not end in
# ";" must hold "name(" (clang-format puts every definition there).
set -euo pipefail
root=$1
map=${2:-$root/docs/ARCHITECTURE.md}
[[ -f $map ]] || { echo "FAIL: no map at $map"; exit 1; }

failed=0
fail() { echo "FAIL: $map:$1: $2"; failed=1; }

defines() {  # FILE NAME
  grep -E -e "^[^[:space:]/#].*(^|[^A-Za-z0-9_:])$2\(" "$1" | grep -q -v -E ';[[:space:]]*$'
}

in_route=0 file= number=0 paths=0 functions=0
while IFS= read -r line || [[ -n $line ]]; do
  number=$((number + 1))
  if [[ $line =~ ^##[[:space:]] ]]; then
    [[ $line =~ ^##[[:space:]]Route ]] && in_route=1 || in_route=0
  fi
  # A step starts with its number; its file holds for its continuation lines.
  [[ $line =~ ^[0-9]+\.[[:space:]] ]] && file=
  [[ $line =~ ^[^[:space:]] && ! $line =~ ^[0-9]+\.[[:space:]] ]] && file=
  while IFS= read -r token; do
    word=${token:1:${#token}-2}
    [[ -z $word || $word == *' '* || $word == *'<'* ]] && continue
    if [[ $word == */* && $word != -* ]]; then
      paths=$((paths + 1))
      if [[ -e $root/${word%/} ]]; then
        file=$root/${word%/}
      else
        fail "$number" "no file or folder $word"
        file=
      fi
    elif ((in_route)) && [[ $word =~ ^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*\(\)$ ]]; then
      functions=$((functions + 1))
      name=${word%()}
      if [[ -z $file || ! -f $file ]]; then
        fail "$number" "$word has no file before it on its step"
      elif ! defines "$file" "$name"; then
        fail "$number" "$word is not defined in ${file#"$root"/}"
      fi
    fi
  done < <(grep -o '`[^`]*`' <<<"$line" || true)
done <"$map"

((paths > 0)) || fail 0 "names no file"
((failed == 0)) && echo "ok: $paths paths exist, $functions functions are where the routes say"
exit "$failed"

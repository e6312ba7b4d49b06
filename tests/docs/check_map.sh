#!/usr/bin/env bash
# Fails when the developer's map names a file that is not in the tree, when
# a route names a function that the file named before it on its step does
# not define, when a route's count of files and hops is not its own, or when
# a folder of hosts/ (a host) is not on the map.
#
# Usage: check_map.sh SOURCE_DIR [MAP]   (MAP: docs/ARCHITECTURE.md)
#
# In backquotes, a word with a slash is a path from SOURCE_DIR (a trailing
# slash for a folder; a word with <...> is a pattern and is skipped). In a
# numbered step under a "## Route" heading, `name()` or `Class::name()` is a
# function: a line of that file that starts in column 1 and does not end in
# ";" must hold "name(" (clang-format puts every definition there). A
# route's paragraph before its steps says "N files, M hops": M is its number
# of steps, N the number of files its steps name.
set -euo pipefail
root=$1
map=${2:-$root/docs/ARCHITECTURE.md}
[[ -f $map ]] || { echo "FAIL: no map at $map"; exit 1; }

failed=0
fail() { echo "FAIL: $map:$1: $2"; failed=1; }

defines() {  # FILE NAME
  grep -E -e "^[^[:space:]/#].*(^|[^A-Za-z0-9_:])$2\(" "$1" | grep -q -v -E ';[[:space:]]*$'
}

# The route that ends here: its steps and files against what it says.
end_route() {
  ((in_route)) || return 0
  local files=${#route_files[@]}
  if [[ -z $said_at ]]; then
    fail "$route_at" "the route does not say how many files and hops it has"
  elif ((said_hops != steps || said_files != files)); then
    fail "$said_at" "the route says $said_files files, $said_hops hops; its steps have $files files, $steps hops"
  fi
}

in_route=0 file= number=0 paths=0 functions=0 routes=0
declare -A route_files=()
while IFS= read -r line || [[ -n $line ]]; do
  number=$((number + 1))
  if [[ $line =~ ^##[[:space:]] ]]; then
    end_route
    in_route=0
    if [[ $line =~ ^##[[:space:]]Route ]]; then
      in_route=1 route_at=$number steps=0 said_at= intro= in_steps=0 routes=$((routes + 1))
      route_files=()
    fi
  fi
  if ((in_route)); then
    if [[ $line =~ ^[0-9]+\.[[:space:]] ]]; then
      steps=$((steps + 1)) in_steps=1
    elif [[ $line =~ ^[^[:space:]] ]]; then
      in_steps=0
    fi
    # The count may run over two lines of the paragraph.
    ((steps > 0)) || intro+=" $line"
    if [[ -z $said_at && $intro =~ ([0-9]+)[[:space:]]+files,[[:space:]]+([0-9]+)[[:space:]]+hops ]]; then
      said_at=$number said_files=${BASH_REMATCH[1]} said_hops=${BASH_REMATCH[2]}
    fi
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
        ((in_route && in_steps)) && [[ -f $file ]] && route_files[$word]=1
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
end_route

# Every host is on the map.
hosts=0
for folder in "$root"/hosts/*/; do
  [[ -d $folder ]] || continue
  name=hosts/$(basename "$folder")/
  hosts=$((hosts + 1))
  grep -q -F "\`$name\`" "$map" || fail 0 "the host folder $name is not on the map"
done

((paths > 0)) || fail 0 "names no file"
((failed == 0)) && echo "ok: $paths paths exist, $functions functions are where the routes say, $routes routes count their files and hops, $hosts host folders are named"
exit "$failed"

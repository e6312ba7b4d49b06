#!/usr/bin/env bash
# The core (scheduler, effects, window system, console services, machine)
# builds freestanding: besides each other it may use only memcpy, memmove,
# memset and the host calls, and no 64-bit types, heap, exceptions or RTTI.
#
# Usage: check_core.sh [--depfile FILE OUTPUT] SOURCE_DIR LIBRARY... -- SOURCE...
#   The core's static libraries and their sources, both as the build has
#   them (tests/core/CMakeLists.txt); the project headers the sources
#   include, directly or not, are checked with them. --depfile writes FILE
#   for the build: OUTPUT depends on every file read.
set -euo pipefail

depfile=
if [[ ${1:-} == --depfile ]]; then
  depfile=$2 depfile_output=$3
  shift 3
fi
source_dir=$(realpath "$1")
shift
libraries=()
while (($#)) && [[ $1 != -- ]]; do
  libraries+=("$1")
  shift
done
(($#)) && shift
if ((${#libraries[@]} == 0 || $# == 0)); then
  echo "usage: check_core.sh [--depfile FILE OUTPUT] SOURCE_DIR LIBRARY... -- SOURCE..." >&2
  exit 2
fi

# The sources and the headers of the project they include: a name in
# quotes is looked up from the source folder, then beside the includer.
files=()
declare -A seen
queue=()
for file in "$@"; do queue+=("$(realpath "$file")"); done
while ((${#queue[@]})); do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  [[ -z ${seen[$file]:-} ]] || continue
  seen[$file]=1
  files+=("$file")
  while read -r name; do
    for candidate in "$source_dir/$name" "$(dirname "$file")/$name"; do
      if [[ -f $candidate ]]; then
        queue+=("$(realpath "$candidate")")
        break
      fi
    done
  done < <(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done

if [[ -n $depfile ]]; then
  { printf '%s:' "$depfile_output"
    printf ' \\\n  %s' "${files[@]// /\\ }"
    printf '\n'; } >"$depfile"
fi

undefined=$(for lib in "${libraries[@]}"; do nm -u "$lib" | awk 'NF == 2 {print $2}'; done | sort -u)
defined=$(for lib in "${libraries[@]}"; do nm --defined-only "$lib" | awk 'NF == 3 {print $3}'; done | sort -u)
outside=$(comm -23 <(echo "$undefined") <(echo "$defined") |
  grep -v -E '^(memcpy|memmove|memset|_Z[0-9]+host[A-Z][A-Za-z]*.*)$' || true)
status=0
if [[ -n $outside ]]; then
  echo "the core needs symbols from outside itself:"
  echo "$outside" | c++filt
  status=1
fi

cd "$source_dir"
sources=("${files[@]#"$source_dir"/}")
# Code only: comments and string literals may say anything.
code_of() { sed -E -e 's://.*$::' -e 's/"([^"\\]|\\.)*"/""/g' "$1" | grep -n ''; }
forbidden='\b(u?int64_t|long long|new|delete|malloc|calloc|realloc|free|throw|try|catch|dynamic_cast|typeid)\b'
found=$(for file in "${sources[@]}"; do code_of "$file" | grep -E "$forbidden" | sed "s|^|$file:|" || true; done)
if [[ -n $found ]]; then
  echo "$found"
  echo "the lines above use what the core must not (64-bit types, heap, exceptions, RTTI)"
  status=1
fi
if grep -n -E '#include <' "${sources[@]}" | grep -v -E '<(stdint|string)\.h>'; then
  echo "the lines above include headers the core must not"
  status=1
fi
if ((status == 0)); then echo "core rules hold (${#libraries[@]} libraries, ${#sources[@]} files)"; fi
exit $status

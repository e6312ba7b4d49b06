#!/usr/bin/env bash
# The core (scheduler, effects, window system, console services, machine)
# must build freestanding later: besides each other it may use only memcpy,
# memmove, memset and the host calls, and no 64-bit types, heap, exceptions
# or RTTI. Arguments: the source folder, then the core's static libraries.
set -euo pipefail
source_dir=$1
shift

undefined=$(for lib in "$@"; do nm -u "$lib" | awk '{print $2}'; done | sort -u)
defined=$(for lib in "$@"; do nm --defined-only "$lib" | awk 'NF == 3 {print $3}'; done | sort -u)
outside=$(comm -23 <(echo "$undefined") <(echo "$defined") |
  grep -v -E '^(memcpy|memmove|memset|_Z[0-9]+host[A-Z][A-Za-z]*.*)$' || true)
status=0
if [[ -n $outside ]]; then
  echo "the core needs symbols from outside itself:"
  echo "$outside" | c++filt
  status=1
fi

cd "$source_dir"
sources=(app/*.cpp app/*.h effects/*.cpp effects/*.h vw/*.cpp vw/*.h
         console/*.cpp console/*.h machine/*.h machine/emulated/*.cpp
         machine/emulated/*.h machine/dos/*.cpp machine/dos/*.h)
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
if ((status == 0)); then echo "core rules hold"; fi
exit $status

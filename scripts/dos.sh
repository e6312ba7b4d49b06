#!/usr/bin/env bash
# Builds TARVO.COM, the program for a real PC under DOS, from the same core
# as the Linux program, and tests it in DOSBox. Installs what it needs
# (Debian packages) when it is missing. Output: build/dos/TARVO.COM.
# --build-only stops after the build and the core-rules check.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { printf '\n=== %s\n' "$*"; }

bash scripts/setup.sh dos

# The program's segment holds code, data, BSS and the stack; the file may
# use at most this much of it.
max_bytes=$((60 * 1024))
version=$(sed -n 's/^project(tarvo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

core_sources=(app/tarvo.cpp effects/wexplode.cpp effects/wcollaps.cpp
  vw/vw_detect.cpp vw/vw_place.cpp vw/vw_refresh.cpp vw/vw_table.cpp
  vw/vw_text.cpp vw/vwsq.cpp
  console/line_editor.cpp console/services.cpp console/text_console.cpp)
machine_sources=(machine/dos/bios.cpp machine/dos/dos.cpp machine/dos/memory.cpp
  machine/dos/string.cpp)

# build_com COMPILER OUTDIR NAME MAIN.cpp [more sources]: one .COM program.
build_com() {
  local cxx=$1 out=$2 name=$3
  shift 3
  local flags=(-m16 -march=i386 -Os -std=c++20 -ffreestanding -fno-exceptions
    -fno-rtti -fno-asynchronous-unwind-tables -fno-pic -fno-pie
    -fno-stack-protector -fno-threadsafe-statics -nostdinc
    -ffunction-sections -fdata-sections -Wall -Wextra -Werror
    -I machine/dos/include -I . "-DTARVO_VERSION=\"$version\"")
  # g++ would keep the stack 16-byte aligned and turn loops into calls of
  # the very routines string.cpp defines.
  [[ $cxx == g++ ]] && flags+=(-mpreferred-stack-boundary=2 -fno-tree-loop-distribute-patterns)
  mkdir -p "$out/obj"
  local objects=() source object
  for source in "$@"; do
    object=$out/obj/$(echo "$source" | tr /. __).o
    case $source in
      *.asm) nasm -f elf32 -o "$object" "$source" ;;
      *) "$cxx" "${flags[@]}" -c "$source" -o "$object" ;;
    esac
    objects+=("$object")
  done
  ld -m elf_i386 -T programs/dos/com.ld --gc-sections -nostdlib \
    --no-warn-rwx-segments -o "$out/$name.elf" "${objects[@]}"
  objcopy -O binary -j .text -j .rodata -j .init_array -j .data \
    "$out/$name.elf" "$out/$name.COM"
  # Code, data, BSS and the 8 KiB below the stack's top must all fit the
  # segment.
  local end
  end=$(nm "$out/$name.elf" | awk '$3 == "__bss_end" {print $1}')
  if (($((16#$end)) > 0xE000)); then
    echo "$name.COM: its data ends at ${end}h, too close to the stack" >&2
    return 1
  fi
}

tarvo_sources=(programs/dos/start.asm machine/dos/interrupts.asm
  programs/dos/main.cpp "${machine_sources[@]}" "${core_sources[@]}")

for compiler in g++ clang++; do
  step "$compiler: TARVO.COM"
  out=build/dos-$compiler
  [[ $compiler == clang++ ]] && out=build/dos
  build_com "$compiler" "$out" TARVO "${tarvo_sources[@]}"
  size=$(stat -c %s "$out/TARVO.COM")
  echo "$out/TARVO.COM: $size bytes"
  if ((size > max_bytes)); then
    echo "TARVO.COM has outgrown $max_bytes bytes" >&2
    exit 1
  fi
  # The core rules, on the 16-bit objects of the core and the machine
  # (the program's start and main are not the core): nothing from outside
  # but memcpy, memmove and memset.
  core_objects=()
  for object in "$out"/obj/*.o; do
    [[ $object == */programs_dos_* ]] || core_objects+=("$object")
  done
  bash tests/core/check_core.sh . "${core_objects[@]}"
done

step "FEEDER.COM: the DOSBox tests' key feeder"
build_com clang++ build/dos/feeder FEEDER programs/dos/start.asm \
  machine/dos/interrupts.asm programs/dos/tests/feeder.asm \
  programs/dos/tests/feeder.cpp "${machine_sources[@]}"
# A command that waits for a key, to break into while it runs.
nasm -f bin -o build/dos/feeder/WAITKEY.COM programs/dos/tests/waitkey.asm

[[ ${1:-} == --build-only ]] && exit 0

step "the simulated host's banner, for the comparison"
cmake -S . -B build/dos-sim -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_WERROR=ON \
  -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build/dos-sim --target tarvo_sim_screen -j "$(nproc)" >/dev/null
build/dos-sim/programs/dos/tests/tarvo_sim_screen build/dos/sim_banner.bin

step "DOSBox tests"
bash programs/dos/tests/run_tests.sh build/dos build/dos/sim_banner.bin

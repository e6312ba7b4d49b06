# The 16-bit DOS target: TARVO.COM, a real-mode program. Chosen by the
# presets dos (clang++) and dos-g++ (the second check); the compiler comes
# from CMAKE_CXX_COMPILER, clang++ when none is given.
#   cmake --preset dos && cmake --build --preset dos
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TARVO_DOS ON)

if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER clang++)
endif()

# 32-bit code in a 16-bit segment, freestanding: no runtime library, no
# system headers (machine/dos/include has the few the core uses), no
# position-independent code, and one section per function and object so
# that the linker drops what nothing calls. The optimisation is here, not
# in a build type, since the program must fit its segment.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-pic -fno-pie -fno-stack-protector \
-fno-threadsafe-statics -nostdinc -ffunction-sections -fdata-sections")
# g++ would keep the stack 16-byte aligned and turn loops into calls of
# the very routines machine/dos/string.cpp defines.
get_filename_component(tarvo_compiler_name "${CMAKE_CXX_COMPILER}" NAME)
if(tarvo_compiler_name MATCHES "^g\\+\\+")
  string(APPEND CMAKE_CXX_FLAGS_INIT
         " -mpreferred-stack-boundary=2 -fno-tree-loop-distribute-patterns")
endif()

# The start-up code and the interrupt entries: nasm, 32-bit ELF objects
# for the same linker.
set(CMAKE_ASM_NASM_OBJECT_FORMAT elf32)

# Nothing can be linked before the linker script is known
# (programs/dos/CMakeLists.txt): the compiler checks build a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

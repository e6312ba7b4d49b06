# 64-bit Windows: tarvo.exe, cross-built with Debian's mingw-w64 (the posix
# thread model, which GoogleTest needs), and run under wine by ctest.
#   cmake --preset windows && cmake --build --preset windows
set(CMAKE_SYSTEM_NAME Windows)  # whose host is the console (TARVO_HOST)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tarvo_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tarvo_mingw}-gcc-posix)  # GoogleTest's project asks for C
set(CMAKE_CXX_COMPILER ${tarvo_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${tarvo_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${tarvo_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Statically linked, so that the program needs no DLL beyond Windows' own
# (no libstdc++, libgcc or winpthread beside it), without its symbol table
# (a third of the size), and without the PE time stamp, so that two builds
# of the same source give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s -Wl,--no-insert-timestamp")

# ctest runs the programs under wine, headless (console programs need no
# display): the preset windows sets CMAKE_CROSSCOMPILING_EMULATOR, with a
# wine prefix of its own in the build folder, made on first use.

# The .COM file of a linked DOS program, and the checks that it fits its
# one segment; run by the build (programs/dos/CMakeLists.txt):
#   cmake -D ELF=... -D COM=... -D OBJCOPY=... -D NM=... -D MAX_BYTES=...
#         -D MAX_DATA_END=... -P com_image.cmake
# A program that does not fit leaves no .COM behind, so the next build
# tries again.
get_filename_component(name "${COM}" NAME)

function(refuse message)
  file(REMOVE "${COM}")
  message(FATAL_ERROR "${message}")
endfunction()

execute_process(
  COMMAND "${OBJCOPY}" -O binary -j .text -j .rodata -j .init_array -j .data
          "${ELF}" "${COM}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  refuse("${name}: objcopy failed (${result})")
endif()

file(SIZE "${COM}" size)
if(size GREATER MAX_BYTES)
  refuse("${name} has outgrown ${MAX_BYTES} bytes (${size} bytes)")
endif()

# Code, data, BSS and the 8 KiB below the stack's top must all fit the
# segment.
execute_process(COMMAND "${NM}" "${ELF}" OUTPUT_VARIABLE symbols
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT symbols MATCHES "(^|\n)([0-9a-fA-F]+) [A-Za-z] __bss_end\n")
  refuse("${name}: no __bss_end in ${ELF}")
endif()
set(end_hex "${CMAKE_MATCH_2}")
math(EXPR end "0x${end_hex}")
math(EXPR limit "${MAX_DATA_END}")
if(end GREATER limit)
  refuse("${name}: its data ends at ${end_hex}h, too close to the stack")
endif()

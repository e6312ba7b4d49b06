# Makes the DOS zip; run by the target tarvo_dos_zip (TarvoDosPackage.cmake):
#   cmake -D COM=... -D ZIP=... -D STAGE=... -D SOURCE_DIR=... -D VERSION=...
#         -D DESCRIPTION=... -D AUTHORS=... -D MAINTAINER=... -D HOMEPAGE=...
#         -P TarvoDosZip.cmake
# The files are staged as DOS wants them (8.3 names; text in code page 437
# with CR LF line ends), then given one time, one set of permissions and one
# order, so that the zip's bytes depend on its inputs and SOURCE_DATE_EPOCH
# alone, not on when, where or by whom it is made.

foreach(program zip iconv touch)
  find_program(TARVO_${program} ${program})
  if(NOT TARVO_${program})
    message(FATAL_ERROR "${program} is missing: bash scripts/setup.sh release installs it")
  endif()
endforeach()

# The files' time and the LSM's date: SOURCE_DATE_EPOCH, else the last
# commit's time, else now.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0)
    string(TIMESTAMP epoch "%s" UTC)
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a count of seconds: ${epoch}")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
string(TIMESTAMP ENTERED_DATE "%Y-%m-%d" UTC)

# The licence's name is its first line ("MIT License").
file(STRINGS "${SOURCE_DIR}/LICENSE" COPYING_POLICY LIMIT_COUNT 1)

# dos_text(NAME TEXT): NAME in the stage, TEXT (UTF-8) in code page 437 with
# CR LF line ends. A character code page 437 lacks fails the build.
function(dos_text name text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  set(utf8 "${STAGE}.utf8")
  file(WRITE "${utf8}" "${text}")
  execute_process(COMMAND "${TARVO_iconv}" -f UTF-8 -t CP437 "${utf8}"
                  OUTPUT_FILE "${STAGE}/${name}" ERROR_VARIABLE error
                  RESULT_VARIABLE result)
  file(REMOVE "${utf8}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: not all of it is in code page 437: ${error}")
  endif()
endfunction()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/APPINFO")
file(COPY_FILE "${COM}" "${STAGE}/TARVO.COM")
configure_file("${SOURCE_DIR}/docs/TARVO.TXT.in" "${STAGE}.txt" @ONLY)
file(READ "${STAGE}.txt" guide)
dos_text(TARVO.TXT "${guide}")
configure_file("${SOURCE_DIR}/cmake/freedos/TARVO.LSM.in" "${STAGE}.txt" @ONLY)
file(READ "${STAGE}.txt" lsm)
dos_text(APPINFO/TARVO.LSM "${lsm}")
file(REMOVE "${STAGE}.txt")
file(READ "${SOURCE_DIR}/LICENSE" license)
dos_text(LICENSE.TXT "${license}")

# In the zip: these names in this order, each with the same time and
# permissions, no directory entries, and no extra fields (-X: no owner and
# no Unix times). zip writes local time: TZ=UTC makes it the same anywhere.
set(names APPINFO/TARVO.LSM LICENSE.TXT TARVO.COM TARVO.TXT)
file(CHMOD_RECURSE "${STAGE}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND "${TARVO_touch}" -d "@${epoch}" ${names}
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "touch failed: ${result}")
endif()
file(REMOVE "${ZIP}")  # zip adds to an archive that exists
execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC LC_ALL=C
                        "${TARVO_zip}" -q -X -D -9 "${ZIP}" ${names}
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zip failed: ${result}")
endif()

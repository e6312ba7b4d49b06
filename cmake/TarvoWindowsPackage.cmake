# The Windows zip of a release, tarvo-<version>-windows-x86_64.zip in the
# build folder:
#   cmake --preset windows && cmake --build --preset windows --target tarvo_windows_zip
# It holds tarvo.exe, README.TXT for Windows users (docs/README-windows.txt.in)
# and LICENSE.TXT, both with CR LF line ends; TarvoWindowsZip.cmake makes it.
# Not part of the normal build: it needs zip, and its time comes from
# SOURCE_DATE_EPOCH, which scripts/release.sh sets.
set(TARVO_WINDOWS_PROGRAM tarvo)  # the target of tarvo.exe
if(NOT TARGET ${TARVO_WINDOWS_PROGRAM})
  message(STATUS "Windows zip: no target ${TARVO_WINDOWS_PROGRAM} (tarvo.exe), so no tarvo_windows_zip")
  return()
endif()

set(TARVO_WINDOWS_ZIP "${CMAKE_BINARY_DIR}/tarvo-${PROJECT_VERSION}-windows-x86_64.zip")
# A target that always runs (well under a second), so that a changed
# SOURCE_DATE_EPOCH always reaches the zip.
add_custom_target(tarvo_windows_zip
  COMMAND "${CMAKE_COMMAND}"
          -D "EXE=$<TARGET_FILE:${TARVO_WINDOWS_PROGRAM}>"
          -D "ZIP=${TARVO_WINDOWS_ZIP}"
          -D "STAGE=${CMAKE_BINARY_DIR}/windows_zip"
          -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          -D "VERSION=${PROJECT_VERSION}"
          -P "${CMAKE_CURRENT_LIST_DIR}/TarvoWindowsZip.cmake"
  BYPRODUCTS "${TARVO_WINDOWS_ZIP}"
  COMMENT "Making tarvo-${PROJECT_VERSION}-windows-x86_64.zip"
  VERBATIM)
add_dependencies(tarvo_windows_zip ${TARVO_WINDOWS_PROGRAM})

# The DOS download of a release, the FreeDOS package TARVO.ZIP in the build
# folder:
#   cmake --preset dos && cmake --build --preset dos --target tarvo_dos_zip
# It holds BIN\TARVO.COM, its user's guide DOC\TARVO\TARVO.TXT
# (docs/TARVO.TXT.in), DOC\TARVO\LICENSE.TXT, APPINFO\TARVO.LSM, the
# package description FreeDOS's package tools read
# (cmake/freedos/TARVO.LSM.in), and the source in SOURCE\TARVO\SOURCES.ZIP;
# TarvoDosZip.cmake makes it. Not part of the normal build: it needs zip,
# and its dates come from SOURCE_DATE_EPOCH, which scripts/release.sh sets.
include(${CMAKE_CURRENT_LIST_DIR}/TarvoPackageSettings.cmake)

set(TARVO_DOS_ZIP "${CMAKE_BINARY_DIR}/TARVO.ZIP")
# A target that always runs (in about a second), so that a changed
# SOURCE_DATE_EPOCH, setting or source file always reaches the zip.
add_custom_target(tarvo_dos_zip
  COMMAND "${CMAKE_COMMAND}"
          -D "COM=${CMAKE_BINARY_DIR}/TARVO.COM"
          -D "ZIP=${TARVO_DOS_ZIP}"
          -D "STAGE=${CMAKE_BINARY_DIR}/dos_zip"
          -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          -D "VERSION=${PROJECT_VERSION}"
          -D "DESCRIPTION=${PROJECT_DESCRIPTION}"
          -D "AUTHORS=${TARVO_AUTHORS}"
          -D "MAINTAINER=${TARVO_PACKAGE_MAINTAINER}"
          -D "HOMEPAGE=${TARVO_PACKAGE_HOMEPAGE}"
          -P "${CMAKE_CURRENT_LIST_DIR}/TarvoDosZip.cmake"
  BYPRODUCTS "${TARVO_DOS_ZIP}"
  COMMENT "Making TARVO.ZIP, the FreeDOS package of Tarvo ${PROJECT_VERSION}"
  VERBATIM)
add_dependencies(tarvo_dos_zip tarvo_com_file)

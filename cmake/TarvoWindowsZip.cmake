# Makes the Windows zip; run by the target tarvo_windows_zip
# (TarvoWindowsPackage.cmake):
#   cmake -D EXE=... -D ZIP=... -D STAGE=... -D SOURCE_DIR=... -D VERSION=...
#         -P TarvoWindowsZip.cmake
# The zip holds LICENSE.TXT, README.TXT and tarvo.exe at its root, in that
# order, the texts with CR LF line ends, every entry with the source's
# time and a release's permissions (tarvo_fixed_zip), so that its bytes
# depend on its inputs and SOURCE_DATE_EPOCH alone.
include(${CMAKE_CURRENT_LIST_DIR}/TarvoReleaseStamp.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TarvoFixedZip.cmake)

tarvo_source_epoch(epoch "${SOURCE_DIR}")

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
file(COPY_FILE "${EXE}" "${STAGE}/tarvo.exe")
configure_file("${SOURCE_DIR}/docs/README-windows.txt.in" "${STAGE}.txt" @ONLY)
file(READ "${STAGE}.txt" readme)
file(REMOVE "${STAGE}.txt")
tarvo_text_file("${STAGE}/README.TXT" "${readme}")
file(READ "${SOURCE_DIR}/LICENSE" license)
tarvo_text_file("${STAGE}/LICENSE.TXT" "${license}")

tarvo_fixed_zip("${ZIP}" "${STAGE}" "${epoch}" NAMES LICENSE.TXT README.TXT tarvo.exe
                PROGRAMS tarvo.exe)

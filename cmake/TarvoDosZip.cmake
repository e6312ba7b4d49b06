# Makes the FreeDOS package TARVO.ZIP; run by the target tarvo_dos_zip
# (TarvoDosPackage.cmake):
#   cmake -D COM=... -D ZIP=... -D STAGE=... -D SOURCE_DIR=... -D VERSION=...
#         -D DESCRIPTION=... -D AUTHORS=... -D MAINTAINER=... -D HOMEPAGE=...
#         -P TarvoDosZip.cmake
# The layout is the one FreeDOS's package tools (FDINST, FDNPKG, FDIMPLES)
# install relative to the DOS folder, each package's files in folders of
# its own name, so that nothing clashes with another package's:
#   APPINFO\TARVO.LSM          the package description
#   BIN\TARVO.COM              the program
#   DOC\TARVO\TARVO.TXT        the user's guide
#   DOC\TARVO\LICENSE.TXT      the licence
#   SOURCE\TARVO\SOURCES.ZIP   the source, as in the source tarball
# The package itself may hold only 8.3 names; the source's names are long,
# so it goes in as a zip of its own, as FreeDOS's packages carry theirs.
# The texts are staged as DOS wants them (code page 437, CR LF), then every
# file is given one time, one set of permissions and one order, so that the
# zip's bytes depend on its inputs and SOURCE_DATE_EPOCH alone, not on when,
# where or by whom it is made.
include(${CMAKE_CURRENT_LIST_DIR}/TarvoReleaseStamp.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TarvoFixedZip.cmake)

find_program(TARVO_iconv iconv REQUIRED)  # libc-bin's, on every Debian

# The files' time and the LSM's date (the Debian changelog takes the same).
tarvo_source_epoch(epoch "${SOURCE_DIR}")
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
string(TIMESTAMP ENTERED_DATE "%Y-%m-%d" UTC)

# The licence's name is its first line ("MIT License").
file(STRINGS "${SOURCE_DIR}/LICENSE" COPYING_POLICY LIMIT_COUNT 1)

# dos_text(NAME TEXT): NAME in the stage, TEXT (UTF-8) in code page 437 with
# CR LF line ends. A character code page 437 lacks fails the build.
function(dos_text name text)
  set(utf8 "${STAGE}.utf8")
  tarvo_text_file("${utf8}" "${text}")
  execute_process(COMMAND "${TARVO_iconv}" -f UTF-8 -t CP437 "${utf8}"
                  OUTPUT_FILE "${STAGE}/${name}" ERROR_VARIABLE error
                  RESULT_VARIABLE result)
  file(REMOVE "${utf8}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: not all of it is in code page 437: ${error}")
  endif()
endfunction()

file(REMOVE_RECURSE "${STAGE}" "${STAGE}.src")
foreach(dir APPINFO BIN DOC/TARVO SOURCE/TARVO)
  file(MAKE_DIRECTORY "${STAGE}/${dir}")
endforeach()
file(COPY_FILE "${COM}" "${STAGE}/BIN/TARVO.COM")
configure_file("${SOURCE_DIR}/docs/TARVO.TXT.in" "${STAGE}.txt" @ONLY)
file(READ "${STAGE}.txt" guide)
dos_text(DOC/TARVO/TARVO.TXT "${guide}")
configure_file("${SOURCE_DIR}/cmake/freedos/TARVO.LSM.in" "${STAGE}.txt" @ONLY)
file(READ "${STAGE}.txt" lsm)
dos_text(APPINFO/TARVO.LSM "${lsm}")
file(REMOVE "${STAGE}.txt")
file(READ "${SOURCE_DIR}/LICENSE" license)
dos_text(DOC/TARVO/LICENSE.TXT "${license}")

# SOURCES.ZIP: the files of the source tarball (RELEASE-STAMP included, so
# that it too makes the same release unpacked), with the modes git gives
# them, in the order of their names, without directory entries.
tarvo_source_files(sources "${SOURCE_DIR}")
set(names "")
set(programs "")
foreach(source IN LISTS sources)
  string(REGEX REPLACE "^[0-9]+ " "" name "${source}")
  get_filename_component(folder "${STAGE}.src/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SOURCE_DIR}/${name}" "${STAGE}.src/${name}")
  list(APPEND names "${name}")
  if(source MATCHES "^100755 ")
    list(APPEND programs "${name}")
  endif()
endforeach()
list(SORT names)
tarvo_fixed_zip("${STAGE}/SOURCE/TARVO/SOURCES.ZIP" "${STAGE}.src" "${epoch}"
                NAMES ${names} PROGRAMS ${programs} OPTIONS -D)
file(REMOVE_RECURSE "${STAGE}.src")

# The package: each folder before its files, as FreeDOS's own zip -r -k
# makes them; -k marks the entries as made on DOS (DOS attributes, no Unix
# owner or modes). The zip's comment names the version, which its file name
# cannot: the package tools take the package's name from the file's.
set(names APPINFO/ APPINFO/TARVO.LSM BIN/ BIN/TARVO.COM DOC/ DOC/TARVO/
    DOC/TARVO/LICENSE.TXT DOC/TARVO/TARVO.TXT SOURCE/ SOURCE/TARVO/
    SOURCE/TARVO/SOURCES.ZIP)
tarvo_fixed_zip("${ZIP}" "${STAGE}" "${epoch}" NAMES ${names} OPTIONS -k
                COMMENT "Tarvo ${VERSION} for DOS, a FreeDOS package\n")

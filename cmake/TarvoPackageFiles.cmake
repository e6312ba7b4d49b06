# CPack runs this on its staging tree, before the Debian package is made.
# Debian wants each manual page compressed with gzip -9n (no name and no
# time stamp, so that two builds give the same bytes), a machine-readable
# copyright file and a compressed changelog in /usr/share/doc/<package>.

# Without dpkg-shlibdeps CPack would quietly make a package that depends on
# nothing.
find_program(TARVO_SHLIBDEPS dpkg-shlibdeps)
if(NOT TARVO_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps is missing: install the Debian package "
                      "dpkg-dev, which computes the package's dependencies")
endif()

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(dir_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

function(gzip_in_place path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${path} failed: ${result}")
  endif()
endfunction()

file(GLOB pages "${root}/share/man/man*/*")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
if(NOT pages)
  message(FATAL_ERROR "no manual page in ${root}/share/man")
endif()
foreach(page IN LISTS pages)
  gzip_in_place("${page}")
endforeach()

file(MAKE_DIRECTORY "${doc}")
file(CHMOD "${root}/share/doc" "${doc}" PERMISSIONS ${dir_mode})

# The copyright file in the machine-readable format, with the licence text
# of LICENSE: its copyright line, then the permission text one space in,
# blank lines as " .".
file(STRINGS "${CPACK_TARVO_LICENSE}" license_lines)
set(holders "")
set(terms "")
set(in_terms FALSE)
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright (.+)$" AND NOT in_terms)
    set(holders "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Permission is hereby granted")
    set(in_terms TRUE)
  endif()
  if(in_terms)
    if(line STREQUAL "")
      string(APPEND terms " .\n")
    else()
      string(APPEND terms " ${line}\n")
    endif()
  endif()
endforeach()
if(holders STREQUAL "" OR terms STREQUAL "")
  message(FATAL_ERROR "${CPACK_TARVO_LICENSE}: no copyright line or licence text")
endif()
file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_DEBIAN_PACKAGE_MAINTAINER}

Files: *
Copyright: ${holders}
License: Expat

License: Expat
${terms}")

# The entry's date is the source's (SOURCE_DATE_EPOCH in a release), as
# the DOS zip's TARVO.LSM dates it: the two agree.
include(${CMAKE_CURRENT_LIST_DIR}/TarvoReleaseStamp.cmake)
tarvo_source_epoch(epoch "${CPACK_TARVO_SOURCE_DIR}")
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
string(TIMESTAMP TARVO_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TARVO_DEB_VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(TARVO_DEB_MAINTAINER "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
configure_file("${CPACK_TARVO_CHANGELOG}" "${doc}/changelog.Debian" @ONLY)
gzip_in_place("${doc}/changelog.Debian")
file(CHMOD "${doc}/copyright" "${doc}/changelog.Debian.gz" PERMISSIONS ${file_mode})

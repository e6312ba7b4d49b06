# The Debian package, built by CPack from the install rules:
#   cmake --preset release && cmake --build --preset release
#   cd build/release && cpack -G DEB        # tarvo_<version>-1_<arch>.deb
# The staging step (TarvoPackageFiles.cmake) compresses the manual page and
# adds the copyright file and the Debian changelog that policy asks for.
#
# Who answers for the package, and where it lives. The defaults are
# placeholders under example.org, a domain kept for examples: whoever builds
# a package for others sets both, for example
#   -DTARVO_PACKAGE_MAINTAINER="Ann Example <ann@example.com>"
#   -DTARVO_PACKAGE_HOMEPAGE=https://example.com/tarvo
set(TARVO_PLACEHOLDER_MAINTAINER "Placeholder Maintainer <maintainer@example.org>")
set(TARVO_PLACEHOLDER_HOMEPAGE "https://example.org/placeholder/tarvo")
set(TARVO_PACKAGE_MAINTAINER "${TARVO_PLACEHOLDER_MAINTAINER}" CACHE STRING
    "Maintainer of the Debian package (name <address>): its control field, changelog and copyright contact")
set(TARVO_PACKAGE_HOMEPAGE "${TARVO_PLACEHOLDER_HOMEPAGE}" CACHE STRING
    "Homepage field of the Debian package (an https:// address)")
if(TARVO_PACKAGE_MAINTAINER STREQUAL TARVO_PLACEHOLDER_MAINTAINER OR
   TARVO_PACKAGE_HOMEPAGE STREQUAL TARVO_PLACEHOLDER_HOMEPAGE)
  message(STATUS "Debian package: placeholder maintainer or homepage; set "
                 "TARVO_PACKAGE_MAINTAINER and TARVO_PACKAGE_HOMEPAGE for a package others install")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "The Tarvo developers")
set(CPACK_PACKAGE_CONTACT "${TARVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TARVO_PACKAGE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "run one command line at a chosen time of day")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# The first packaging of this version; a non-native version, so the
# changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARVO_PACKAGE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps (dpkg-dev), not from a list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; CPack puts the summary line above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarvo is a timed event program for the terminal, in the manner of an old
DOS utility. It shows a banner and an input window in the sixteen PC
colours, asks for a start time (HH:MM:SS) and a command line, then waits
with a clock line until that second comes and hands the command line to
the shell. Esc ends the wait.")

# What the staging step needs to know; CPack passes on CPACK_ variables.
set(CPACK_TARVO_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_TARVO_CHANGELOG "${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/TarvoPackageFiles.cmake")

include(CPack)

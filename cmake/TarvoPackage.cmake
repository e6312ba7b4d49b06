# The Debian package, built by CPack from the install rules:
#   cmake --preset release && cmake --build --preset release
#   cd build/release && cpack -G DEB        # tarvo_<version>-1_<arch>.deb
# The staging step (TarvoPackageFiles.cmake) compresses the manual page and
# adds the copyright file and the Debian changelog that policy asks for.

# The maintainer, homepage and authors (the DOS zip names them too).
include(${CMAKE_CURRENT_LIST_DIR}/TarvoPackageSettings.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "${TARVO_AUTHORS}")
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
set(CPACK_TARVO_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/TarvoPackageFiles.cmake")

include(CPack)

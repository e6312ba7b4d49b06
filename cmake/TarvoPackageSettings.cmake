# Who answers for the release packages, and where they live: the Debian
# package's Maintainer and Homepage fields, changelog and copyright contact,
# and the Maintained-by and Primary-site lines of the DOS zip's
# APPINFO/TARVO.LSM. The defaults are placeholders under example.org, a
# domain kept for examples: whoever builds a package for others sets both,
# for example
#   -DTARVO_PACKAGE_MAINTAINER="Ann Example <ann@example.com>"
#   -DTARVO_PACKAGE_HOMEPAGE=https://example.com/tarvo
include_guard(GLOBAL)

set(TARVO_PLACEHOLDER_MAINTAINER "Placeholder Maintainer <maintainer@example.org>")
set(TARVO_PLACEHOLDER_HOMEPAGE "https://example.org/placeholder/tarvo")
set(TARVO_PACKAGE_MAINTAINER "${TARVO_PLACEHOLDER_MAINTAINER}" CACHE STRING
    "Maintainer of the Debian package and the DOS zip (name <address>): the control field, changelog, copyright contact and TARVO.LSM")
set(TARVO_PACKAGE_HOMEPAGE "${TARVO_PLACEHOLDER_HOMEPAGE}" CACHE STRING
    "Homepage of the packages (an https:// address): the Debian Homepage field and TARVO.LSM's Primary-site")
if(TARVO_PACKAGE_MAINTAINER STREQUAL TARVO_PLACEHOLDER_MAINTAINER OR
   TARVO_PACKAGE_HOMEPAGE STREQUAL TARVO_PLACEHOLDER_HOMEPAGE)
  message(STATUS "Packages: placeholder maintainer or homepage; set "
                 "TARVO_PACKAGE_MAINTAINER and TARVO_PACKAGE_HOMEPAGE for a package others install")
endif()

# The authors: the copyright holders LICENSE names ("Copyright 2026 The
# Tarvo developers").
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" tarvo_copyright REGEX "^Copyright ")
if(NOT tarvo_copyright MATCHES "^Copyright [0-9, -]+ (.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright <years> <holders>\"")
endif()
set(TARVO_AUTHORS "${CMAKE_MATCH_1}")

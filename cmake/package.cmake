# Installed documentation, shell completions and the Debian package.
# `cpack -G DEB` in the build tree turns the install rules into
# gorva_VERSION_ARCH.deb; every version text comes from project(VERSION).
# Included from the top-level CMakeLists.txt after the program's own rules.
# A Windows build has a packaging step of its own (the zip) and gets only the
# manual page's source here.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  install(FILES docs/gorva.1 DESTINATION share/man/man1)
  return()
endif()

set(GORVA_MAINTAINER "The Gorva developers <gorva-dev@example.org>" CACHE STRING
    "Maintainer field of the Debian package and its changelog")

# The manual page, with the version field of its .TH line set from the
# project's version and compressed as Debian wants it (man reads it either way).
set(GORVA_MAN_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/docs/gorva.1)
set(GORVA_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/gorva.1)
add_custom_command(OUTPUT ${GORVA_MAN_PAGE} ${GORVA_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${GORVA_MAN_SOURCE} -DOUT=${GORVA_MAN_PAGE}
          -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/stampman.cmake
  DEPENDS ${GORVA_MAN_SOURCE} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/stampman.cmake
  COMMENT "Manual page for Gorva ${PROJECT_VERSION}")
add_custom_target(gorvaman ALL DEPENDS ${GORVA_MAN_PAGE}.gz)
install(FILES ${GORVA_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright file in Debian's machine-readable format, made from LICENSE so
# that the licence text has one source: its copyright line gives the
# Copyright field and the text from "Permission" on is the Expat (MIT)
# licence body, each line indented by one blank and empty lines written ".".
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no copyright line")
endif()
set(GORVA_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 body)
string(STRIP "${body}" body)
string(REPLACE "\n\n" "\n.\n" body "${body}")
string(REPLACE "\n" "\n " body "${body}")
set(GORVA_COPYRIGHT ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright)
file(WRITE ${GORVA_COPYRIGHT}.new
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: gorva\n"
  "\n"
  "Files: *\n"
  "Copyright: ${GORVA_COPYRIGHT_HOLDER}\n"
  "License: Expat\n"
  " ${body}\n")
file(COPY_FILE ${GORVA_COPYRIGHT}.new ${GORVA_COPYRIGHT} ONLY_IF_DIFFERENT)
file(REMOVE ${GORVA_COPYRIGHT}.new)

# A Debian changelog of one entry for this version (a native package carries
# changelog.gz). Its date honours SOURCE_DATE_EPOCH, for a reproducible build.
string(TIMESTAMP GORVA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/changelog.in
               ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
  COMMAND sh -c "gzip -9n -c changelog > changelog.gz"
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/doc
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog VERBATIM)
add_custom_target(gorvachangelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)

# share/doc/gorva: the README, the user's guide, the definitions file format,
# the example personal file, the copyright file and the changelog.
set(GORVA_DOC_FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md
    ${CMAKE_CURRENT_SOURCE_DIR}/docs/guide.md
    ${CMAKE_CURRENT_SOURCE_DIR}/docs/database.md
    ${CMAKE_CURRENT_SOURCE_DIR}/docs/unitdef.example.gorva
    ${GORVA_COPYRIGHT} ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${GORVA_DOC_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Shell completions, where bash-completion, zsh and fish look for them.
install(FILES completions/gorva.bash DESTINATION share/bash-completion/completions RENAME gorva)
install(FILES completions/_gorva DESTINATION share/zsh/vendor-completions)
install(FILES completions/gorva.fish DESTINATION share/fish/vendor_completions.d)

# The Debian package. The C library dependency is computed by dpkg-shlibdeps
# (dpkg-dev) when it is there, and stated otherwise: dlopen in the C library
# itself needs glibc 2.34. libedit2 is only a recommendation, since the
# program opens it at run time for line editing and works without it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gorva)
set(CPACK_PACKAGE_VENDOR "The Gorva developers")
set(CPACK_PACKAGE_CONTACT "${GORVA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "units-aware calculator and unit converter for the console")
# The extended description, wrapped as dpkg shows it (lines under 80 columns).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Gorva reads a plain-text database of unit definitions, then converts"
  "quantities between units, evaluates expressions with units, shows"
  "definitions, lists conformable units and checks a database for faults."
  "The database covers SI, customary and historical units, prefixes,"
  "temperature scales and other nonlinear units, piecewise-linear tables and"
  "unit lists such as feet and inches."
  ""
  "Gorva runs interactively, with line editing through libedit when that is"
  "installed, or converts the expressions given on its command line and exits"
  "with a status that tells success from failure.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libedit2)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
find_program(GORVA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(GORVA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
endif()
include(CPack)

# Binary packages made by `cpack` from the install rules: a Debian package and a tar.gz
# on Linux and other Unix systems, a zip on Windows. Packages land in <build>/packages.
set(CPACK_PACKAGE_NAME kestovar)
set(CPACK_PACKAGE_VENDOR "The Kestovar authors")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line editor for IMG/DIR game archives")
# Lines of at most 80 characters: Debian shows the description as it is written.
set(CPACK_PACKAGE_DESCRIPTION [=[
Kestovar creates a game's IMG archive, lists what it holds, adds files to
it, and extracts and deletes entries by name or by pattern. The archive is an
IMG file of 2048-byte sectors with a DIR file of 32-byte records beside it.
It never asks a question and reports every step as one SUCCESS or ERROR
line, so scripts can drive it.]=])
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

# Debian package. The architecture is left to CPack, which asks dpkg for it; the
# dependencies come from dpkg-shlibdeps on the stripped binary.
set(KESTOVAR_PACKAGE_MAINTAINER "The Kestovar authors <maintainers@kestovar.example.org>"
    CACHE STRING "Maintainer field of the Debian package: a name and an e-mail address")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTOVAR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Debian wants its own copyright and changelog files in the package's doc folder. They
# mean nothing to a plain `cmake --install`, so they go in a component of their own that
# only the Debian package asks for (see the project config file below).
if(NOT WIN32)
  file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license)
  string(REGEX REPLACE "^.*Copyright \\(c\\) ([0-9]+) ([^\n]*)\n\n" "" licenseBody "${license}")
  string(REGEX MATCH "Copyright \\(c\\) ([0-9]+) ([^\n]*)" _ "${license}")
  set(KESTOVAR_COPYRIGHT_YEAR "${CMAKE_MATCH_1}")
  set(KESTOVAR_COPYRIGHT_HOLDER "${CMAKE_MATCH_2}")
  # Debian's copyright format: the licence text indented by one blank, an empty line as " .".
  string(STRIP "${licenseBody}" licenseBody)
  string(REPLACE "\n\n" "\n.\n" licenseBody "${licenseBody}")
  string(REPLACE "\n" "\n " KESTOVAR_LICENSE_TEXT " ${licenseBody}")
  string(TIMESTAMP KESTOVAR_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

  set(debianDoc "${PROJECT_BINARY_DIR}/debian-doc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in" "${debianDoc}/copyright" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in" "${debianDoc}/changelog" @ONLY)
  find_program(KESTOVAR_GZIP gzip)
  if(KESTOVAR_GZIP)
    add_custom_command(
      OUTPUT "${debianDoc}/changelog.gz"
      COMMAND "${KESTOVAR_GZIP}" -9nkf "${debianDoc}/changelog"
      DEPENDS "${debianDoc}/changelog"
      VERBATIM)
    add_custom_target(kestovar_debian_changelog ALL DEPENDS "${debianDoc}/changelog.gz")
    set(changelog "${debianDoc}/changelog.gz")
  else()
    set(changelog "${debianDoc}/changelog")
  endif()
  install(FILES "${debianDoc}/copyright" "${changelog}"
          DESTINATION "${KESTOVAR_INSTALL_DOCDIR}" COMPONENT debian EXCLUDE_FROM_ALL)

  set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake")
  file(CONFIGURE OUTPUT "${CPACK_PROJECT_CONFIG_FILE}" @ONLY CONTENT [=[
# Read by cpack once per generator.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;ALL;/"
      "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;debian;/")
endif()
]=])
endif()

include(CPack)

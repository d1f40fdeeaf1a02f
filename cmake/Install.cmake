# What `cmake --install` puts where; the packages are made from the same rules.
include(GNUInstallDirs)

# The documents live under the package's lower-case name, as Debian and most Unix
# systems expect, whatever the project itself is called.
set(KESTOVAR_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/kestovar")

install(TARGETS Kestovar RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION "${KESTOVAR_INSTALL_DOCDIR}")

# The man page is of no use on Windows. Elsewhere it is installed gzip-compressed, as man
# reads it and as Debian policy asks; -n keeps the name and time stamp out of the archive,
# so the same page always gives the same bytes.
if(NOT WIN32)
  set(KESTOVAR_MAN_PAGE "${PROJECT_SOURCE_DIR}/doc/Kestovar.1")
  find_program(KESTOVAR_GZIP gzip)
  if(KESTOVAR_GZIP)
    set(compressed "${PROJECT_BINARY_DIR}/doc/Kestovar.1.gz")
    add_custom_command(
      OUTPUT "${compressed}"
      COMMAND "${CMAKE_COMMAND}" -E copy "${KESTOVAR_MAN_PAGE}" "${PROJECT_BINARY_DIR}/doc/Kestovar.1"
      COMMAND "${KESTOVAR_GZIP}" -9nf "${PROJECT_BINARY_DIR}/doc/Kestovar.1"
      DEPENDS "${KESTOVAR_MAN_PAGE}"
      COMMENT "Compressing the man page"
      VERBATIM)
    add_custom_target(kestovar_man_page ALL DEPENDS "${compressed}")
    install(FILES "${compressed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  else()
    install(FILES "${KESTOVAR_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  endif()
endif()

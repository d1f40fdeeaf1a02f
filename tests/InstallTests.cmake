# Tests of what ships: the install rules and the man page. Both run as CMake scripts, so
# they need no shell.
if(WIN32)
  set(manPage OFF)
  set(lineEnd CRLF)
else()
  set(manPage ON)
  set(lineEnd LF)
endif()
add_test(NAME Install.InstalledProgramRuns
         COMMAND "${CMAKE_COMMAND}" -DBUILD_DIR=${PROJECT_BINARY_DIR} -DCONFIG=$<CONFIG>
                 -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check/prefix
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/install-check/work
                 -DEXE=$<TARGET_FILE_NAME:Kestovar> -DMAN_PAGE=${manPage} -DLINE_END=${lineEnd}
                 "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/InstallCheck.cmake)

find_program(KESTOVAR_GROFF groff)
add_test(NAME Install.ManPageFormatsWithoutWarnings
         COMMAND "${CMAKE_COMMAND}" "-DGROFF=${KESTOVAR_GROFF}"
                 -DMAN_PAGE=${PROJECT_SOURCE_DIR}/doc/Kestovar.1 -DVERSION=${PROJECT_VERSION}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/ManPageCheck.cmake)
set_tests_properties(Install.ManPageFormatsWithoutWarnings PROPERTIES
                     SKIP_REGULAR_EXPRESSION "groff not found")

# Formats the man page with every groff warning on and fails on any diagnostic; also
# fails when the page's title line names another version than the project. Run with
# cmake -P and GROFF (groff's path, empty when missing), MAN_PAGE and VERSION.
if(NOT GROFF)
  message("groff not found: man page not checked")
  return()
endif()
execute_process(COMMAND "${GROFF}" -man -ww -z "${MAN_PAGE}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff reports on ${MAN_PAGE} (status ${status}):\n${out}${err}")
endif()
file(STRINGS "${MAN_PAGE}" title REGEX "^\\.TH ")
if(NOT title MATCHES "\"Kestovar ${VERSION}\"")
  message(FATAL_ERROR "the man page's title line does not name version ${VERSION}: ${title}")
endif()

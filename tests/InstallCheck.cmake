# Installs the build into a scratch prefix and runs the installed program once on a fresh
# archive pair, so a broken install rule or a binary that only works from the build tree
# shows up. Run with cmake -P and:
#   BUILD_DIR  the build tree to install      PREFIX  scratch install prefix
#   CONFIG     build configuration            WORK    scratch folder for the archive
#   EXE        program file name (Kestovar or Kestovar.exe)
#   MAN_PAGE   ON when a man page must be installed
#   LINE_END   CRLF or LF: how the program ends its lines on its platform
#   EMULATOR   optional: runs the program when it was cross-built
foreach(var BUILD_DIR PREFIX WORK EXE LINE_END)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}" "${WORK}")
set(configArgs)
if(CONFIG)
  set(configArgs --config "${CONFIG}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${configArgs}
                RESULT_VARIABLE status OUTPUT_VARIABLE installLog ERROR_VARIABLE installLog)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${installLog}")
endif()

set(expected "bin/${EXE}" "share/doc/kestovar/README.md" "share/doc/kestovar/LICENSE")
if(MAN_PAGE)
  list(APPEND expected "share/man/man1/Kestovar.1.gz|share/man/man1/Kestovar.1")
endif()
foreach(entry IN LISTS expected)
  string(REPLACE "|" ";" choices "${entry}")
  set(found FALSE)
  foreach(path IN LISTS choices)
    if(EXISTS "${PREFIX}/${path}" AND NOT IS_DIRECTORY "${PREFIX}/${path}")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
    message(FATAL_ERROR "not installed: ${entry}\ninstalled: ${installed}")
  endif()
endforeach()

# Files must not land anywhere else: a stray header, library or test binary would ship
# in every package.
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
foreach(path IN LISTS installed)
  if(NOT path MATCHES "^(bin/${EXE}|share/doc/kestovar/(README\\.md|LICENSE)|share/man/man1/Kestovar\\.1(\\.gz)?)$")
    message(FATAL_ERROR "unexpected file installed: ${path}")
  endif()
endforeach()

# A fresh, empty pair and one file to add: the run must succeed from the installed copy.
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/pack.img" "")
file(WRITE "${WORK}/pack.dir" "")
file(WRITE "${WORK}/hello.txt" "hello from the installed program\n")
# Standard output goes to a file: execute_process would turn CR LF into LF in a variable,
# and the line ends are part of what the program promises.
execute_process(COMMAND ${EMULATOR} "${PREFIX}/bin/${EXE}" pack.img /a hello.txt
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                OUTPUT_FILE "${WORK}/stdout" ERROR_FILE "${WORK}/stderr")
file(READ "${WORK}/stdout" out HEX)
file(READ "${WORK}/stderr" err)
if(LINE_END STREQUAL "CRLF")
  set(n "\r\n")
else()
  set(n "\n")
endif()
set(head "${n}VYX Command Line IMG Editing Tool 1.0${n}")
set(tail "${n}Program Status${n}--------------${n}${n}"
         "SUCCESS: Archive Opened Successfully${n}"
         "SUCCESS: Add Mode Selected${n}"
         "SUCCESS: Added To Archive: hello.txt${n}"
         "SUCCESS: Archive Closed Successfully${n}${n}")
string(CONCAT tail ${tail})
string(HEX "${head}" head)
string(HEX "${tail}" tail)
if(NOT status STREQUAL "0" OR NOT err STREQUAL "" OR NOT out MATCHES "^${head}.*${tail}$")
  file(READ "${WORK}/stdout" text)
  message(FATAL_ERROR "installed program misbehaved: status ${status}\n"
                      "standard output:\n${text}\nstandard error:\n${err}")
endif()
file(SIZE "${WORK}/pack.img" imgSize)
file(SIZE "${WORK}/pack.dir" dirSize)
if(NOT imgSize EQUAL 2048 OR NOT dirSize EQUAL 32)
  message(FATAL_ERROR "after the add: pack.img is ${imgSize} bytes, pack.dir ${dirSize} "
                      "(expected 2048 and 32)")
endif()
message(STATUS "installed into ${PREFIX}; ${EXE} added an entry")

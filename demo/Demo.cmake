# Makes a small archive pair in WORK and runs the real binary KESTOVAR on it: add three
# files (one of them twice, so it replaces itself), extract two, delete one.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/out")
file(WRITE "${WORK}/demo.img" "")
file(WRITE "${WORK}/demo.dir" "")
file(WRITE "${WORK}/readme.txt" "Kestovar demo entry.\n")
string(REPEAT "0123456789abcdef" 300 big)
file(WRITE "${WORK}/texture.bin" "${big}")
file(WRITE "${WORK}/model.bin" "not really a model\n")

function(run)
  list(JOIN ARGN " " shown)
  message(STATUS "> Kestovar ${shown}")
  execute_process(COMMAND "${KESTOVAR}" ${ARGN} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Kestovar ended with status ${status}")
  endif()
endfunction()

run(demo.img /a readme.txt texture.bin model.bin readme.txt)
run(demo.img /x out readme.txt TEXTURE.BIN missing.txt)
run(demo.img /d model.bin)
file(SIZE "${WORK}/demo.img" imgSize)
file(SIZE "${WORK}/demo.dir" dirSize)
message(STATUS "demo.img is ${imgSize} bytes, demo.dir ${dirSize} bytes (two entries); "
               "extracted files are in ${WORK}/out")

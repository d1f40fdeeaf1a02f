# Runs the real binary KESTOVAR in WORK: create an archive pair from three files (one of
# them twice, so it replaces itself), list it, extract two entries by name and the .bin
# entries by pattern, delete one and list again.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/out")
file(WRITE "${WORK}/readme.txt" "Kestovar demo entry.\n")
string(REPEAT "0123456789abcdef" 300 big)
file(WRITE "${WORK}/texture.bin" "${big}")
file(WRITE "${WORK}/model.bin" "not really a model\n")

# Runs Kestovar with the arguments after `expected`, which is the exit status the step must
# end with: 0 when everything asked was done, 2 when a line reported an ERROR.
function(run expected)
  list(JOIN ARGN " " shown)
  message(STATUS "> Kestovar ${shown}")
  execute_process(COMMAND "${KESTOVAR}" ${ARGN} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL expected)
    message(FATAL_ERROR "Kestovar ended with status ${status}, not ${expected}")
  endif()
endfunction()

run(0 demo.img /n readme.txt texture.bin model.bin readme.txt)
run(0 demo.img /l)
# missing.txt is in no entry: its ERROR line makes the status 2.
run(2 demo.img /x out readme.txt TEXTURE.BIN missing.txt)
# No shell stands between this script and the program: the pattern arrives as written.
run(0 demo.img /x out *.bin)
run(0 demo.img /d model.bin)
run(0 demo.img /l)
file(SIZE "${WORK}/demo.img" imgSize)
file(SIZE "${WORK}/demo.dir" dirSize)
message(STATUS "demo.img is ${imgSize} bytes, demo.dir ${dirSize} bytes (two entries); "
               "extracted files are in ${WORK}/out")

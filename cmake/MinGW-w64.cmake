# Cross build of the native 64-bit Windows executable with Debian's mingw-w64, run under
# Wine. Everything is linked statically, so Kestovar.exe needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTOVAR_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX thread model gives the test suite std::thread; the tool itself starts none.
find_program(CMAKE_CXX_COMPILER NAMES ${KESTOVAR_MINGW_PREFIX}-g++-posix ${KESTOVAR_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${KESTOVAR_MINGW_PREFIX}-gcc-posix ${KESTOVAR_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${KESTOVAR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KESTOVAR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest and test discovery run every Windows executable through Wine, whose drive Z: is the
# root of the host's file system.
find_program(KESTOVAR_WINE NAMES wine64 wine)
if(KESTOVAR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTOVAR_WINE})
endif()
set(KESTOVAR_HOST_PATH_PREFIX "Z:" CACHE STRING "Prefix that turns a host path into one the tests can start")

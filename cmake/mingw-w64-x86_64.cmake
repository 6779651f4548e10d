# Cross build for 64-bit Windows with the MinGW-w64 compilers (Debian package
# g++-mingw-w64-x86-64). Programs are linked statically, so they import only
# DLLs that Windows ships, and tests run under Wine (Debian package wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PRICE_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX threading flavour has std::thread, which the exhaustive test uses.
set(CMAKE_C_COMPILER ${PRICE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PRICE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PRICE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PRICE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(PRICE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PRICE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PRICE_WINE})
endif()

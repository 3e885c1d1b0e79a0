# Cross-build for 64-bit Windows with Debian's mingw-w64 (the posix-thread compilers, so that
# std::thread and std::mutex work). Used for the project and for the dependencies
# tools/bootstrap.sh builds for Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZARNITH_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZARNITH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARNITH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARNITH_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw-w64 tree and the dependency cache only, never from
# the Linux system; programs (python3, bash) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${ZARNITH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime and winpthread go inside the executables: a player's Windows has neither DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs built here run under Wine.
find_program(ZARNITH_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZARNITH_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZARNITH_WINE})
endif()

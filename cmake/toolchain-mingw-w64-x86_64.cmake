# Cross-builds for Windows x86-64 with Debian's mingw-w64 (the POSIX thread
# model, so that std::thread and friends exist in libstdc++).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANDRI_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANDRI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANDRI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VANDRI_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VANDRI_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VANDRI_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries come from the mingw-w64 tree only; programs that run
# during the build come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VANDRI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
